#pragma once
#include "foundation/DOMDocument.h"
#include "foundation/DOMElement.h"

namespace velostra::core {

class DesktopWorker;
class DomainWorker;
class ExecutionWorker;
class InternetOptionWorker;
class NetworkDatabaseWorker;
class NetworkRedirectionWorker;
class PrinterWorker;
class SharedResourceWorker;
class VelostraPluginWorker;

// Builds the general sections of a version 1.2 config.xml from the workers.
// Each returns its section element, created in the document and not yet
// attached. Values are written as the workers hold them.
class ConfigurationWriter {
public:
    explicit ConfigurationWriter(DOMDocument& document) : document_(document) {}

    DOMElement WriteNetworkDatabase(const NetworkDatabaseWorker& worker);
    DOMElement WriteDomain(const DomainWorker& worker);
    DOMElement WriteSharedResource(const SharedResourceWorker& worker);
    DOMElement WriteInternetOption(const InternetOptionWorker& worker);
    DOMElement WriteNetworkRedirection(const NetworkRedirectionWorker& worker);
    DOMElement WritePrinter(const PrinterWorker& worker);
    DOMElement WriteDesktop(const DesktopWorker& worker);
    DOMElement WriteExecution(const ExecutionWorker& worker);
    // A plug-in's XML text that does not parse throws InvalidFormatException.
    DOMElement WriteVelostraPlugin(const VelostraPluginWorker& worker);

private:
    DOMElement Append(DOMElement& parent, const wchar_t* name);

    DOMDocument& document_;
};

}  // namespace velostra::core
