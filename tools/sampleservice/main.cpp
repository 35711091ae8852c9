// nrv_sample_service: the sample data service as a program of its own, for trying the application's
// clients by hand. It prints the port it listens on, then answers until interrupted.
//
//   nrv_sample_service [--data DIR] [--config DIR ...] [--no-shift]

#include "tools/sampleservice/SampleDataService.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

int main(int argc, char** argv)
{
    SampleDataService::Configuration configuration;
    bool hasOwnConfigurationFolders = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view option = argv[i];
        if (option == "--data" && i + 1 < argc) {
            configuration.dataFolder = argv[++i];
        } else if (option == "--config" && i + 1 < argc) {
            if (!hasOwnConfigurationFolders)
                configuration.configurationFolders.clear();
            hasOwnConfigurationFolders = true;
            configuration.configurationFolders.emplace_back(argv[++i]);
        } else if (option == "--no-shift") {
            configuration.shiftsDates = false;
        } else {
            std::cerr << "usage: " << argv[0] << " [--data DIR] [--config DIR ...] [--no-shift]\n";
            return 2;
        }
    }

    // Interrupts are taken by `sigwait` below, not by a handler, so the service stops cleanly.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    SampleDataService service(std::move(configuration));
    if (!service.start()) {
        std::cerr << "The sample data service could not start.\n";
        return 1;
    }
    std::cout << service.port() << std::endl;
    std::cerr << "Serving the sample documents at " << service.baseURL() << "; interrupt to stop.\n";

    int received = 0;
    sigwait(&signals, &received);
    service.stop();
    return 0;
}
