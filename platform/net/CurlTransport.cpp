#include "platform/net/CurlTransport.h"

#include "platform/base/Check.h"
#include "platform/base/Format.h"
#include "platform/base/Progress.h"
#include "platform/base/ProcessThreads.h"
#include "platform/foundation/StreamedFile.h"
#include "platform/net/HTTPHeaderReading.h"
#include "platform/runloop/SystemScheduler.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <curl/curl.h>
#include <unicode/uidna.h>

namespace platform {

namespace {

// The head of an answer (status line and every header field, redirects' answers included).
constexpr uint64_t kMaximumHeadSize = 64 * 1024;
// The network thread looks at its requests' time-outs at least this often, in milliseconds.
constexpr int kLongestPoll = 1000;
// How late past its poll the network thread must wake for the time to count as the process stopped.
constexpr std::chrono::seconds kStoppedAfter { 2 };
// libcurl's own limit for making a connection, in milliseconds: none that comes before the request's
// time-out (zero would mean its default of five minutes).
constexpr long kNoConnectLimit = 1000L * 1000 * 1000;

} // namespace

struct CurlTransport::Transfer {
    uint64_t identifier { 0 };
    HTTPRequest request;
    Completion completion;
    // Where the request's time-out started: when it was handed to the transport.
    std::chrono::steady_clock::time_point sent { std::chrono::steady_clock::now() };
    // Time in which the process could not run while the request was open (stopped with Ctrl-Z, or
    // starved for seconds): a request is not timed out for what its server could not answer in.
    std::chrono::steady_clock::duration stopped {};
    std::string host;
    bool isBackground { false };
    CURL* easy { nullptr };
    curl_slist* headerList { nullptr };
    curl_slist* connectToList { nullptr };
    HTTPHeaders responseHeaders;
    std::string body;
    StreamedFile file;
    uint64_t received { 0 };
    uint64_t maximumBodySize { 0 };
    bool isTooLarge { false };
    bool isHeadTooLarge { false };
    uint64_t headReceived { 0 };
    bool hasWriteFailed { false };
    // The mappings the transfer was given: libcurl sends a name elsewhere only through these.
    std::vector<ConnectTo> connectTo;
    // A lookup of a reserved name was refused (on the first address or on a redirect's).
    bool isLookupRefused { false };
    char errorDetail[CURL_ERROR_SIZE] {};
    // A program on the virtual clock does not jump past an exchange still open; the hold ends
    // when the transfer goes, after its completion has handed the answer on.
    SystemScheduler::OutsideWork holdsClock;
    // The work the request was started for: what it receives moves that, and nothing else. While
    // it waits for its place, what the transfers ahead of it receive moves it too.
    Progress::ActivityId activity { Progress::current() };
    // It received something since the network thread last looked (noteMovesOfTheLine).
    bool hasMoved { false };

    Transfer(uint64_t identifier, const HTTPRequest& request, Completion completion)
        : identifier(identifier)
        , request(request)
        , completion(std::move(completion))
        , host(hostKey(request.url()))
        , isBackground(request.priority() < HTTPRequest::Priority::Normal)
    {
    }
    static std::string hostKey(const URL& url)
    {
        return url.scheme().value_or("") + "://" + url.host().value_or("") + ":" + std::to_string(url.port().value_or(0));
    }
    std::chrono::steady_clock::time_point deadline() const
    {
        return sent + stopped
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(std::clamp(request.timeoutInterval(), 0.0, 1e6)));
    }
    ~Transfer()
    {
        // A transfer cancelled or dropped before its end leaves no cut-off download.
        if (file.isOpen())
            file.discard();
        if (easy)
            curl_easy_cleanup(easy);
        if (headerList)
            curl_slist_free_all(headerList);
        if (connectToList)
            curl_slist_free_all(connectToList);
    }

    static size_t writeBody(char* bytes, size_t size, size_t count, void* user)
    {
        auto& transfer = *static_cast<Transfer*>(user);
        size_t length = size * count;
        transfer.received += length;
        transfer.hasMoved = true;
        Progress::note(transfer.activity);
        if (transfer.received > transfer.maximumBodySize) {
            transfer.isTooLarge = true;
            return CURL_WRITEFUNC_ERROR;
        }
        if (transfer.request.bodyDestination()) {
            if (!transfer.file.write(std::string_view(bytes, length))) {
                transfer.hasWriteFailed = true;
                return CURL_WRITEFUNC_ERROR;
            }
        } else {
            transfer.body.append(bytes, length);
        }
        return length;
    }

    static size_t readHeader(char* bytes, size_t size, size_t count, void* user)
    {
        auto& transfer = *static_cast<Transfer*>(user);
        transfer.headReceived += size * count;
        transfer.hasMoved = true;
        Progress::note(transfer.activity);
        if (transfer.headReceived > kMaximumHeadSize) {
            transfer.isHeadTooLarge = true;
            return 0;
        }
        readResponseHeaderLine(transfer.responseHeaders, std::string_view(bytes, size * count));
        return size * count;
    }
};

namespace {

    bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

    // A request that may be sent twice to the same effect.
    bool isIdempotent(const std::string& method)
    {
        return method == "GET" || method == "HEAD" || method == "PUT" || method == "DELETE" || method == "OPTIONS"
            || method == "TRACE";
    }

    int errorCodeFor(CURLcode code)
    {
        switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return URLError::TimedOut;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return URLError::CannotFindHost;
        case CURLE_COULDNT_CONNECT:
            return URLError::CannotConnectToHost;
        case CURLE_TOO_MANY_REDIRECTS:
            return URLError::HTTPTooManyRedirects;
        case CURLE_PEER_FAILED_VERIFICATION:
            return URLError::ServerCertificateUntrusted;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
            return URLError::SecureConnectionFailed;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return URLError::UnsupportedURL;
        case CURLE_URL_MALFORMAT:
            return URLError::BadURL;
        case CURLE_FILESIZE_EXCEEDED:
            return URLError::DataLengthExceedsMaximum;
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
            return URLError::NetworkConnectionLost;
        case CURLE_WEIRD_SERVER_REPLY:
            return URLError::BadServerResponse;
        default:
            return URLError::Unknown;
        }
    }

    std::string lowercased(std::string text)
    {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    }

    // The name as the system's resolver would be asked about it: an international name in the
    // ASCII form libcurl turns it into, in lower case, without the dots that may end it. Both
    // mappings libcurl may use (the second when the first fails) are answered.
    std::vector<std::string> lookupFormsOf(const std::string& host)
    {
        std::vector<std::string> forms;
        bool isASCII = std::all_of(host.begin(), host.end(), [](unsigned char c) { return c < 0x80; });
        if (isASCII) {
            forms.push_back(host);
        } else {
            for (uint32_t options : { UIDNA_NONTRANSITIONAL_TO_ASCII, UIDNA_DEFAULT }) {
                UErrorCode status = U_ZERO_ERROR;
                UIDNA* idna = uidna_openUTS46(options, &status);
                char ascii[512];
                UIDNAInfo info = UIDNA_INFO_INITIALIZER;
                int32_t length = U_SUCCESS(status) ? uidna_nameToASCII_UTF8(idna, host.data(),
                                     static_cast<int32_t>(host.size()), ascii, sizeof ascii, &info, &status)
                                                   : 0;
                if (U_SUCCESS(status) && length > 0 && length <= static_cast<int32_t>(sizeof ascii))
                    forms.emplace_back(ascii, static_cast<size_t>(length));
                if (idna)
                    uidna_close(idna);
            }
        }
        for (auto& form : forms) {
            form = lowercased(form);
            while (form.ends_with('.'))
                form.pop_back();
        }
        return forms;
    }

    // A name that no resolver must be asked about unless a mapping says where it is.
    bool isReservedTestName(const std::string& host)
    {
        auto forms = lookupFormsOf(host);
        return std::any_of(forms.begin(), forms.end(),
            [](const std::string& name) { return name == "test" || name.ends_with(".test"); });
    }

    // Whether libcurl would ask the system's resolver about a reserved name to reach the address,
    // read as libcurl reads it (escapes in the host undone, the scheme's port by default). A
    // mapping takes a name only as libcurl compares it (any letter case, nothing else): another
    // spelling of a mapped name would be looked up, so it is refused too.
    bool isLookupOfReservedName(const char* address, const std::vector<CurlTransport::ConnectTo>& mappings)
    {
        CURLU* parsed = curl_url();
        char* host = nullptr;
        char* port = nullptr;
        bool isRead = parsed && address && curl_url_set(parsed, CURLUPART_URL, address, 0) == CURLUE_OK
            && curl_url_get(parsed, CURLUPART_HOST, &host, CURLU_URLDECODE) == CURLUE_OK
            && curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK;
        bool isRefused = false;
        if (isRead && isReservedTestName(host)) {
            auto name = lowercased(host);
            int number = std::atoi(port);
            isRefused = std::none_of(mappings.begin(), mappings.end(), [&](const CurlTransport::ConnectTo& mapping) {
                return lowercased(mapping.host) == name && mapping.port == number;
            });
        }
        curl_free(host);
        curl_free(port);
        curl_url_cleanup(parsed);
        // An address libcurl cannot read is refused by libcurl itself, before any lookup.
        return isRefused;
    }

    // libcurl's call before each lookup it starts, for the first address and for every redirect's:
    // the address it is about to reach is its effective one.
    int startLookup(void*, void*, void* user)
    {
        auto& transfer = *static_cast<CurlTransport::Transfer*>(user);
        char* address = nullptr;
        if (curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &address) != CURLE_OK || !address
            || isLookupOfReservedName(address, transfer.connectTo)) {
            transfer.isLookupRefused = true;
            return 1;
        }
        return 0;
    }

    constexpr const char* kReservedNameRefusal = "A reserved name that nothing here maps is not looked up.";

    void initializeCurlOnce()
    {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }

} // namespace

std::shared_ptr<CurlTransport> CurlTransport::shared()
{
    // Kept until the process ends its threads, which lets it go (its network thread ends once its
    // last user has let go too); a later use makes another.
    struct Slot {
        std::mutex lock;
        std::shared_ptr<CurlTransport> transport;
    };
    static auto* slot = [] {
        auto* slot = new Slot;
        ProcessThreads::addEnder([slot] {
            std::shared_ptr<CurlTransport> old;
            std::lock_guard lock(slot->lock);
            old.swap(slot->transport);
        });
        return slot;
    }();
    std::lock_guard lock(slot->lock);
    if (!slot->transport)
        slot->transport = create();
    return slot->transport;
}

std::shared_ptr<CurlTransport> CurlTransport::create() { return create(Settings {}); }

std::shared_ptr<CurlTransport> CurlTransport::create(Settings settings)
{
    return std::make_shared<CurlTransport>(settings);
}

class CurlTransport::Engine {
public:
    explicit Engine(Settings settings)
        : m_settings(settings)
    {
        initializeCurlOnce();
        m_multi = curl_multi_init();
        PLATFORM_CHECK(m_multi);
    }
    ~Engine();

    void start(uint64_t identifier, const HTTPRequest&, Completion);
    void cancel(uint64_t identifier);
    void run();
    void startWaitingTransfers();
    // Fails the waiting transfers whose time-out ran out before they got a slot; answers the time
    // until the next waiting transfer's time-out, in milliseconds (at most `longest`).
    int expireWaitingTransfers(int longest);
    // Fails the running transfers past their time-out; answers the time until the next one's,
    // in milliseconds (at most `longest`).
    int expireRunningTransfers(int longest);
    // Moves the transfers past their time-out from `transfers` to `expired`; answers the time until
    // the next one's, in milliseconds (at most `longest`).
    static int takeExpired(std::vector<std::unique_ptr<Transfer>>& transfers,
        std::vector<std::unique_ptr<Transfer>>& expired, int longest);
    // The network thread woke this much later than it asked: the process did not run meanwhile,
    // and every open request's time-out moves on by as much.
    void noteStoppedTime(std::chrono::steady_clock::duration late);
    // The limits that hold a waiting transfer back: every slot taken, its host's, the background
    // transfers' in all or to its host.
    struct Held {
        bool all { false };
        bool host { false };
        bool background { false };
        bool backgroundToHost { false };
        // Whether the running transfer holds one of the slots it waits for.
        bool isBehind(const Transfer& running, const Transfer& waiting) const
        {
            bool isSameHost = running.host == waiting.host;
            return all || (host && isSameHost)
                || (running.isBackground && (background || (backgroundToHost && isSameHost)));
        }
    };
    Held limitsHolding(const Transfer& waiting) const;
    bool hasFreeSlotFor(const Transfer&) const;
    // A request waiting for its place moves whenever a transfer ahead of it moved, one holding a
    // slot that it waits for: the line it stands in moves.
    void noteMovesOfTheLine();
    void complete(Transfer&, int curlCode);

    Settings m_settings;
    void* m_multi { nullptr };
    std::mutex m_lock;
    // Taken under `m_lock` as a whole; the network thread's copy is `m_settings.connectTo`.
    std::vector<ConnectTo> m_pendingConnectTo;
    bool m_hasNewConnectTo { false };
    std::deque<std::unique_ptr<Transfer>> m_incoming;
    std::vector<uint64_t> m_cancels;
    bool m_isStopping { false };
    // Owned by the network thread only.
    std::vector<std::unique_ptr<Transfer>> m_waiting;
    std::vector<std::unique_ptr<Transfer>> m_running;
    std::thread m_thread;
};

CurlTransport::CurlTransport(Settings settings)
    : m_engine(std::make_shared<Engine>(settings))
{
    m_engine->m_thread = std::thread([engine = m_engine] {
        ProcessThreads::nameCurrentThread("nrv-network");
        engine->run();
    });
}

CurlTransport::~CurlTransport()
{
    {
        std::lock_guard lock(m_engine->m_lock);
        m_engine->m_isStopping = true;
    }
    curl_multi_wakeup(m_engine->m_multi);
    if (m_engine->m_thread.get_id() == std::this_thread::get_id())
        ProcessThreads::adopt(std::move(m_engine->m_thread));
    else
        m_engine->m_thread.join();
}

// Runs after the network thread has ended: where the transport let go, or on the network thread
// itself as it ends when the transport let go there.
CurlTransport::Engine::~Engine()
{
    auto cancelAll = [this](std::unique_ptr<Transfer>& transfer) {
        if (transfer->easy)
            curl_multi_remove_handle(m_multi, transfer->easy);
        if (transfer->completion) {
            HTTPResult result;
            result.error = URLError::make(
                URLError::Cancelled, "cancelled", transfer->request.url().absoluteString());
            transfer->completion(std::move(result));
        }
    };
    for (auto& transfer : m_running)
        cancelAll(transfer);
    for (auto& transfer : m_waiting)
        cancelAll(transfer);
    for (auto& transfer : m_incoming)
        cancelAll(transfer);
    m_running.clear();
    m_waiting.clear();
    m_incoming.clear();
    curl_multi_cleanup(m_multi);
}

void CurlTransport::start(uint64_t identifier, const HTTPRequest& request, Completion completion)
{
    m_engine->start(identifier, request, std::move(completion));
}

void CurlTransport::Engine::start(uint64_t identifier, const HTTPRequest& request, Completion completion)
{
    auto transfer = std::make_unique<Transfer>(identifier, request, std::move(completion));
    {
        std::lock_guard lock(m_lock);
        m_incoming.push_back(std::move(transfer));
    }
    curl_multi_wakeup(m_multi);
}

void CurlTransport::addConnectTo(ConnectTo mapping)
{
    auto& engine = *m_engine;
    {
        std::lock_guard lock(engine.m_lock);
        if (!engine.m_hasNewConnectTo)
            engine.m_pendingConnectTo = engine.m_settings.connectTo;
        auto key = lowercased(mapping.host);
        std::erase_if(engine.m_pendingConnectTo,
            [&](const ConnectTo& old) { return lowercased(old.host) == key && old.port == mapping.port; });
        engine.m_pendingConnectTo.push_back(std::move(mapping));
        engine.m_hasNewConnectTo = true;
    }
    curl_multi_wakeup(engine.m_multi);
}

void CurlTransport::cancel(uint64_t identifier) { m_engine->cancel(identifier); }

void CurlTransport::Engine::cancel(uint64_t identifier)
{
    {
        std::lock_guard lock(m_lock);
        m_cancels.push_back(identifier);
    }
    curl_multi_wakeup(m_multi);
}

void CurlTransport::Engine::run()
{
    while (true) {
        std::vector<uint64_t> cancels;
        {
            std::lock_guard lock(m_lock);
            if (m_isStopping)
                return;
            while (!m_incoming.empty()) {
                m_waiting.push_back(std::move(m_incoming.front()));
                m_incoming.pop_front();
            }
            cancels.swap(m_cancels);
            if (m_hasNewConnectTo) {
                m_settings.connectTo = std::move(m_pendingConnectTo);
                m_pendingConnectTo.clear();
                m_hasNewConnectTo = false;
            }
        }
        for (auto identifier : cancels) {
            auto matches = [&](auto& transfer) { return transfer->identifier == identifier; };
            std::erase_if(m_waiting, matches);
            for (auto& transfer : m_running) {
                if (transfer->identifier == identifier)
                    curl_multi_remove_handle(m_multi, transfer->easy);
            }
            std::erase_if(m_running, matches);
        }
        startWaitingTransfers();

        int running = 0;
        curl_multi_perform(m_multi, &running);
        noteMovesOfTheLine();
        int left = 0;
        bool hasFreedSlot = false;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            auto found = std::find_if(m_running.begin(), m_running.end(),
                [&](auto& transfer) { return transfer->easy == message->easy_handle; });
            if (found == m_running.end())
                continue;
            auto transfer = std::move(*found);
            m_running.erase(found);
            curl_multi_remove_handle(m_multi, transfer->easy);
            complete(*transfer, message->data.result);
            hasFreedSlot = true;
        }
        // A waiting transfer takes a freed slot at once rather than after the next wake-up.
        if (hasFreedSlot && !m_waiting.empty())
            continue;
        int wait = std::min(expireWaitingTransfers(kLongestPoll), expireRunningTransfers(kLongestPoll));
        auto polled = std::chrono::steady_clock::now();
        curl_multi_poll(m_multi, nullptr, 0, wait, nullptr);
        noteStoppedTime(std::chrono::steady_clock::now() - polled - std::chrono::milliseconds(wait));
    }
}

void CurlTransport::Engine::noteStoppedTime(std::chrono::steady_clock::duration late)
{
    // A poll wakes a little late on any machine; seconds late, the process was stopped or starved.
    if (late < kStoppedAfter)
        return;
    for (auto& transfer : m_waiting)
        transfer->stopped += late;
    for (auto& transfer : m_running)
        transfer->stopped += late;
}

int CurlTransport::Engine::expireRunningTransfers(int longest)
{
    std::vector<std::unique_ptr<Transfer>> expired;
    int wait = takeExpired(m_running, expired, longest);
    for (auto& transfer : expired) {
        curl_multi_remove_handle(m_multi, transfer->easy);
        complete(*transfer, CURLE_OPERATION_TIMEDOUT);
    }
    return wait;
}

int CurlTransport::Engine::takeExpired(
    std::vector<std::unique_ptr<Transfer>>& transfers, std::vector<std::unique_ptr<Transfer>>& expired, int longest)
{
    auto now = std::chrono::steady_clock::now();
    auto next = now + std::chrono::milliseconds(longest);
    for (auto& transfer : transfers) {
        if (transfer->deadline() <= now)
            expired.push_back(std::move(transfer));
        else
            next = std::min(next, transfer->deadline());
    }
    std::erase(transfers, nullptr);
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
    return static_cast<int>(std::clamp<long long>(wait + 1, 0, longest));
}

CurlTransport::Engine::Held CurlTransport::Engine::limitsHolding(const Transfer& waiting) const
{
    size_t toHost = 0;
    size_t background = 0;
    size_t backgroundToHost = 0;
    for (auto& transfer : m_running) {
        bool isSameHost = transfer->host == waiting.host;
        toHost += isSameHost;
        background += transfer->isBackground;
        backgroundToHost += transfer->isBackground && isSameHost;
    }
    return { m_running.size() >= m_settings.maximumConcurrentTransfers, toHost >= m_settings.maximumTransfersPerHost,
        waiting.isBackground && background >= m_settings.maximumBackgroundTransfers,
        waiting.isBackground && backgroundToHost >= m_settings.maximumBackgroundTransfersPerHost };
}

bool CurlTransport::Engine::hasFreeSlotFor(const Transfer& waiting) const
{
    auto held = limitsHolding(waiting);
    return !held.all && !held.host && !held.background && !held.backgroundToHost;
}

void CurlTransport::Engine::noteMovesOfTheLine()
{
    std::vector<const Transfer*> moved;
    for (auto& transfer : m_running) {
        if (std::exchange(transfer->hasMoved, false))
            moved.push_back(transfer.get());
    }
    if (moved.empty())
        return;
    for (auto& waiting : m_waiting) {
        auto held = limitsHolding(*waiting);
        if (std::any_of(moved.begin(), moved.end(), [&](const Transfer* ahead) { return held.isBehind(*ahead, *waiting); }))
            Progress::note(waiting->activity);
    }
}

int CurlTransport::Engine::expireWaitingTransfers(int longest)
{
    std::vector<std::unique_ptr<Transfer>> expired;
    int wait = takeExpired(m_waiting, expired, longest);
    for (auto& transfer : expired) {
        HTTPResult result;
        result.error = URLError::make(URLError::TimedOut, "The request timed out while it waited for a connection.",
            transfer->request.url().absoluteString());
        transfer->completion(std::move(result));
    }
    return wait;
}

void CurlTransport::Engine::startWaitingTransfers()
{
    expireWaitingTransfers(0);
    while (!m_waiting.empty() && m_running.size() < m_settings.maximumConcurrentTransfers) {
        // The highest priority first; among equals, the one sent first. One that its host's or its
        // kind's limit holds back lets the others by.
        auto next = m_waiting.end();
        for (auto candidate = m_waiting.begin(); candidate != m_waiting.end(); ++candidate) {
            auto& a = *candidate;
            if (next != m_waiting.end()) {
                auto& b = *next;
                bool isBefore = a->request.priority() != b->request.priority()
                    ? a->request.priority() > b->request.priority()
                    : a->identifier < b->identifier;
                if (!isBefore)
                    continue;
            }
            if (hasFreeSlotFor(*a))
                next = candidate;
        }
        if (next == m_waiting.end())
            return;
        auto transfer = std::move(*next);
        m_waiting.erase(next);

        auto& request = transfer->request;
        auto fail = [&](int code, std::string description) {
            HTTPResult result;
            result.error = URLError::make(code, std::move(description), request.url().absoluteString());
            transfer->completion(std::move(result));
        };
        if (!request.url().isHTTP()) {
            fail(URLError::UnsupportedURL, "Only http and https addresses are loaded.");
            continue;
        }
        if (isLookupOfReservedName(request.url().absoluteString().c_str(), m_settings.connectTo)) {
            fail(URLError::CannotFindHost, kReservedNameRefusal);
            continue;
        }
        if (request.bodyDestination()) {
            if (!transfer->file.open(*request.bodyDestination())) {
                fail(
                    URLError::CannotCreateFile, format("Cannot create %s.", request.bodyDestination()->string()));
                continue;
            }
        }
        bool hasBadHeader = false;
        for (auto& [name, value] : request.headers()) {
            // A line break would let a value smuggle in header fields of its own.
            if (hasLineBreak(name) || hasLineBreak(value))
                hasBadHeader = true;
            auto line = value.empty() ? name + ";" : name + ": " + value;
            transfer->headerList = curl_slist_append(transfer->headerList, line.c_str());
        }
        if (hasBadHeader) {
            fail(URLError::BadURL, "A header field holds a line break.");
            continue;
        }

        CURL* easy = curl_easy_init();
        PLATFORM_CHECK(easy);
        transfer->easy = easy;
        transfer->maximumBodySize = std::min(m_settings.maximumBodySize, request.maximumBodySize());
        curl_easy_setopt(easy, CURLOPT_URL, request.url().absoluteString().c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, m_settings.maximumRedirects);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (m_settings.caFile)
            curl_easy_setopt(easy, CURLOPT_CAINFO, m_settings.caFile->c_str());
        // The time spent waiting for the slot counts: the request ends at its own time-out, which
        // the network thread keeps rather than libcurl, so that time in which the process was
        // stopped does not count (libcurl's own limit for a connection is set out of the way).
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 0L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kNoConnectLimit);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // Every mapping, so that a redirect from one mapped name to another stays mapped; the
        // addresses given in place of the names are reached directly, never through a proxy.
        std::string directHosts = "127.0.0.1,localhost,::1";
        for (auto& mapping : m_settings.connectTo) {
            transfer->connectToList = curl_slist_append(transfer->connectToList,
                format("%@:%i:%@:%i", mapping.host, mapping.port, mapping.connectHost, mapping.connectPort).c_str());
            directHosts += "," + mapping.host;
        }
        if (transfer->connectToList)
            curl_easy_setopt(easy, CURLOPT_CONNECT_TO, transfer->connectToList);
        transfer->connectTo = m_settings.connectTo;
        curl_easy_setopt(easy, CURLOPT_RESOLVER_START_FUNCTION, &startLookup);
        curl_easy_setopt(easy, CURLOPT_RESOLVER_START_DATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_NOPROXY, directHosts.c_str());
        // Only the encodings every server speaks and that cost little to undo.
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer->maximumBodySize));
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorDetail);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headerList);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::writeBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::readHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
        // A kept-alive connection that the server closed just as a request came on it answers
        // nothing; libcurl then sends the request again on a fresh connection, as browsers do. A
        // request that may not be sent twice (a POST) goes on a connection of its own, made for it
        // and closed after it, so it is sent once and fails rather than be sent again.
        if (!isIdempotent(request.method())) {
            curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
            curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        }
        if (request.method() == "HEAD") {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else if (request.method() == "POST") {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body().size()));
            curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body().c_str());
        } else if (request.method() != "GET") {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method().c_str());
            if (!request.body().empty()) {
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body().size()));
                curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body().c_str());
            }
        }
        curl_multi_add_handle(m_multi, easy);
        m_running.push_back(std::move(transfer));
    }
}

void CurlTransport::Engine::complete(Transfer& transfer, int curlCode)
{
    auto code = static_cast<CURLcode>(curlCode);
    auto address = transfer.request.url().absoluteString();
    HTTPResult result;
    if (transfer.file.isOpen() && !transfer.file.close())
        transfer.hasWriteFailed = true;
    if (transfer.isTooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        result.error = URLError::make(URLError::DataLengthExceedsMaximum,
            "The answer is larger than " + std::to_string(transfer.maximumBodySize) + " bytes.", address);
    } else if (transfer.isHeadTooLarge || (code == CURLE_OUT_OF_MEMORY && transfer.received == 0)) {
        // libcurl refuses a single header line past its own limit as if memory had run out.
        result.error = URLError::make(URLError::BadServerResponse,
            "The answer's header is larger than " + std::to_string(kMaximumHeadSize) + " bytes.", address);
    } else if (transfer.isLookupRefused) {
        result.error = URLError::make(URLError::CannotFindHost, kReservedNameRefusal, address);
    } else if (transfer.hasWriteFailed) {
        result.error
            = URLError::make(URLError::CannotWriteToFile, "The answer could not be written.", address);
    } else if (code != CURLE_OK) {
        // The detail names the real cause where the code's own text does not (an answer header too
        // large reads "Out of memory" on its own).
        std::string description = curl_easy_strerror(code);
        if (transfer.errorDetail[0])
            description += std::string(": ") + transfer.errorDetail;
        result.error = URLError::make(errorCodeFor(code), std::move(description), address);
    }
    // A download that failed (a write the disk refused, an answer cut off or too large) leaves
    // nothing: its caller may find the home refusing to remove it.
    if (result.error) {
        transfer.file.discard();
    } else {
        HTTPResponse response;
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        response.statusCode = static_cast<int>(status);
        response.headers = std::move(transfer.responseHeaders);
        char* effective = nullptr;
        curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &effective);
        response.url = effective ? URL::create(effective) : std::nullopt;
        if (!response.url)
            response.url = transfer.request.url();
        result.response = std::move(response);
        result.body = std::move(transfer.body);
    }
    auto completion = std::move(transfer.completion);
    completion(std::move(result));
}

} // namespace platform
