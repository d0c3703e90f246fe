#pragma once
#include <winsock2.h>
#include <windows.h>

#include <memory>
#include <string>

#include "core/network/NetworkServices.h"
#include "foundation/DOMDocument.h"

namespace velostra::core {

class NetworkInterfaceWorker;

// agent.xml in the configuration root: for each configuration whose network
// interfaces were captured or restored, the network it belongs to (Wi-Fi
// network or mobile-broadband profile, default gateways with their MAC
// addresses, dial-up entries), and the configuration applied last. The agent
// matches the live network against it; the restore run and the wizard write
// it. The parsed file is cached and parsed again only when the file's
// last-write time changes.
class AutoMappingDocument {
public:
    AutoMappingDocument();
    ~AutoMappingDocument();
    AutoMappingDocument(const AutoMappingDocument&) = delete;
    AutoMappingDocument& operator=(const AutoMappingDocument&) = delete;

    // The up-to-date parsed file, owned by this object; null when there is no
    // file. A file that does not parse throws InvalidFormatException.
    DOMDocument* Load();
    // Replaces the cached document by the empty default one.
    DOMDocument* CreateDefault();
    // Writes the cached document to agent.xml, replacing the file only by a
    // complete one.
    void Save();

    // Records the network of the worker's interfaces and dial-up entries for
    // the configuration and makes it the current one. Reads the live routing
    // table, Wi-Fi and mobile-broadband state through the worker's services.
    // On any failure the file keeps its previous content.
    void UpdateAutoMapping(const std::wstring& configurationName, NetworkInterfaceWorker* worker);
    // Removes the configuration's entry; the file is written only when
    // something changed.
    void DeleteAutoMapping(const std::wstring& configurationName);

    // The configuration restored or captured last, when its config.xml is
    // still there and its name is a plain folder name; else empty.
    std::wstring GetCurrentConfiguration();
    // The saved configuration that matches the live network best, read
    // through the given services (null members: the system's); empty when
    // none matches or the best is the current one. Marks the cached document
    // with scratch attributes it never saves.
    std::wstring Recognize(NetworkServices services = NetworkServices());

    static std::wstring GetFilePath();

private:
    void Forget();
    // The AutoMapping element; a document without one is not an agent.xml.
    static DOMElement FindAutoMapping(const DOMDocument& document, const wchar_t* where);

    std::unique_ptr<DOMDocument> document_;
    // The file's last-write time when document_ was parsed from it.
    bool parsedFromFile_ = false;
    FILETIME writeTime_{};
};

}  // namespace velostra::core
