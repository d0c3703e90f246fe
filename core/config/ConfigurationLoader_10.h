#pragma once
// The network headers need the socket declarations before windows.h.
#include <winsock2.h>
#include <memory>
#include <string>

#include "core/network/NetworkServices.h"
#include "foundation/DOMDocument.h"

namespace velostra::core {

class Configuration;
class DesktopWorker;
class DomainWorker;
class ExecutionWorker;
class InternetOptionWorker;
class NetworkDatabaseWorker;
class NetworkInterfaceWorker;
class NetworkRedirectionWorker;
class PrinterWorker;
class SharedResourceWorker;
class VelostraPluginWorker;

// Reads the sections of a version 1.0 config.xml into workers. The later
// versions derive from it and replace the readers whose format changed. Each
// reader gives null when its section is absent; a malformed section throws
// and its half-filled worker is released.
class ConfigurationLoader_10 {
public:
    // document: read, not owned; services: for the network-interface worker.
    ConfigurationLoader_10(DOMDocument* document, NetworkServices services);
    virtual ~ConfigurationLoader_10() = default;
    ConfigurationLoader_10(const ConfigurationLoader_10&) = delete;
    ConfigurationLoader_10& operator=(const ConfigurationLoader_10&) = delete;

    virtual void Validate();
    virtual std::unique_ptr<NetworkDatabaseWorker> LoadNetworkDatabase();
    virtual std::unique_ptr<NetworkInterfaceWorker> LoadNetworkInterface();
    virtual std::unique_ptr<DomainWorker> LoadDomain();
    virtual std::unique_ptr<SharedResourceWorker> LoadSharedResource();
    virtual std::unique_ptr<InternetOptionWorker> LoadInternetOption();
    virtual std::unique_ptr<NetworkRedirectionWorker> LoadNetworkRedirection();
    virtual std::unique_ptr<PrinterWorker> LoadPrinter();
    virtual std::unique_ptr<DesktopWorker> LoadDesktop();
    virtual std::unique_ptr<ExecutionWorker> LoadExecution();
    // Version 1.0 has no plug-in section: always null.
    virtual std::unique_ptr<VelostraPluginWorker> LoadVelostraPlugin(Configuration& configuration);

protected:
    const DOMDocument& Document() const { return *document_; }
    const NetworkServices& Services() const { return services_; }
    void ValidateAgainst(const std::wstring& schemaName);
    // The proxy, time-out and dial-up parts, the same in every version.
    static void ReadConnectionOptions(const DOMElement& section, InternetOptionWorker& worker,
                                      const std::wstring& where);
    // The four desktop values every version stores.
    static void ReadDesktopCommon(const DOMElement& section, DesktopWorker& worker, const std::wstring& where);

private:
    DOMDocument* document_;
    NetworkServices services_;
};

}  // namespace velostra::core
