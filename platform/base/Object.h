#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace platform {

class Object;

// Every class with a run-time name is listed here by that name, so layout files and keyed
// archives can create objects from the names they store.
class ClassRegistry {
public:
    using Factory = std::function<std::shared_ptr<Object>()>;

    static ClassRegistry& shared();

    // Answers true so the registration can initialise a static.
    bool registerClass(const std::string& name, const std::string& superclassName, Factory);

    bool isRegistered(const std::string& name) const;
    // Nothing for an unknown class or one that cannot be made without arguments.
    std::shared_ptr<Object> create(const std::string& name) const;
    // What `create` calls for the class, for a caller that makes many objects of it; empty for an
    // unknown class.
    Factory factory(std::string_view name) const;
    std::optional<std::string> superclassName(const std::string& name) const;
    // The class, its superclass and so on up to the root ("NSObject").
    std::vector<std::string> classChain(const std::string& name) const;
    bool isSubclass(const std::string& name, const std::string& ancestor) const;
    // The registered classes below `ancestor` (not itself), sorted by name.
    std::vector<std::string> subclassesOf(const std::string& ancestor) const;

private:
    struct Entry {
        std::string superclassName;
        Factory factory;
    };
    mutable std::mutex m_lock;
    std::unordered_map<std::string, Entry> m_classes;
};

class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;

    static constexpr const char* staticClassName() { return "NSObject"; }
    virtual std::string className() const { return staticClassName(); }
    // Text used for `%@` in formatted texts.
    virtual std::string description() const;

    bool isKindOfClass(const std::string& name) const;
    bool isMemberOfClass(const std::string& name) const { return className() == name; }

    template <typename T> std::shared_ptr<T> sharedAs() { return std::static_pointer_cast<T>(shared_from_this()); }
    template <typename T> std::shared_ptr<const T> sharedAs() const
    {
        return std::static_pointer_cast<const T>(shared_from_this());
    }
    template <typename T> std::weak_ptr<T> weakAs() { return sharedAs<T>(); }
};

namespace detail {

    template <typename T, typename = void> struct HasStaticCreate : std::false_type {
    };
    template <typename T>
    struct HasStaticCreate<T, std::void_t<decltype(std::shared_ptr<Object>(T::create()))>> : std::true_type {
    };

    template <typename T> ClassRegistry::Factory factoryFor()
    {
        if constexpr (HasStaticCreate<T>::value)
            return [] { return std::shared_ptr<Object>(T::create()); };
        else if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            return [] { return std::shared_ptr<Object>(std::make_shared<T>()); };
        else
            return nullptr;
    }

    template <typename T> bool registerClass(const char* name, const char* superclassName)
    {
        return ClassRegistry::shared().registerClass(name, superclassName, factoryFor<T>());
    }

} // namespace detail

} // namespace platform

// Gives a class its run-time name and lists it in the class registry. Put it first in the class
// body: `class NRVLocation : public NRVLocationIdentity { PLATFORM_OBJECT(NRVLocation, NRVLocationIdentity) ...`.
// A class is made by name through its static `create()` when it has one, else its default constructor.
#define PLATFORM_OBJECT(ClassName, SuperName)                                                                          \
public:                                                                                                                \
    static constexpr const char* staticClassName() { return #ClassName; }                                              \
    std::string className() const override { return #ClassName; }                                                      \
                                                                                                                       \
private:                                                                                                               \
    static inline const bool s_isClassRegistered                                                                       \
        = ::platform::detail::registerClass<ClassName>(#ClassName, SuperName::staticClassName());                      \
                                                                                                                       \
public:
