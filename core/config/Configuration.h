#pragma once
// The network headers need the socket declarations before windows.h.
#include <winsock2.h>
#include <windows.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/config/JumpList.h"
#include "core/network/NetworkServices.h"

namespace velostra::core {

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

// One saved configuration: its folder, name, icon and one worker per setting
// item it holds, read from config.xml in any of its versions and written as
// version 1.2. Owns its workers.
class Configuration {
public:
    // services: what a network-interface worker made here reads the system
    // through (null members: the system's own); jumpList: where shortcuts are
    // listed.
    explicit Configuration(const std::wstring& baseDirectory, NetworkServices services = NetworkServices(),
                           JumpList& jumpList = JumpList::System());
    ~Configuration();
    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;

    // Replaces everything held by the configuration at path. Throws
    // NotFoundException (no file), InvalidFormatException (not a
    // configuration, or a malformed one) or NotSupportedFormatException (an
    // unknown version).
    void Load(const std::wstring& path);
    // Writes config.xml version 1.2; the file is replaced only by a complete one.
    void Save(const std::wstring& path);

    // The restore program's link to this configuration: always listed in the
    // jump list (a failure there is only logged), and with onDesktop saved as
    // "<name>.lnk" on the desktop.
    void CreateShortCut(const std::wstring& description, bool onDesktop) const;
    void DeleteShortCut();

    // Restore steps: the built-in items plus each plug-in of the plug-in item.
    int GetItemCount() const;

    std::wstring GetName() const { return name_; }
    void SetName(const std::wstring& name) { name_ = name; }
    std::int32_t GetIconId() const { return iconId_; }
    void SetIconId(std::int32_t iconId) { iconId_ = iconId; }
    const std::wstring& GetPath() const { return path_; }
    const std::wstring& GetBaseDirectory() const { return baseDirectory_; }
    const NetworkServices& GetNetworkServices() const { return services_; }

    // A name that can only stand for one file in one folder: no folder
    // separators, no "." or "..", nothing a file name cannot hold, no
    // trailing dot or blank (which Windows would drop).
    static bool IsPlainFileName(const std::wstring& name);

    void EnableNetworkDatabaseWorker(bool enable);
    void EnableNetworkInterfaceWorker(bool enable);
    void EnableDomainWorker(bool enable);
    void EnableSharedResourceWorker(bool enable);
    void EnableInternetOptionWorker(bool enable);
    void EnableNetworkRedirectionWorker(bool enable);
    void EnablePrinterWorker(bool enable);
    void EnableDesktopWorker(bool enable);
    void EnableExecutionWorker(bool enable);
    void EnableVelostraPluginWorker(bool enable);

    NetworkDatabaseWorker* GetNetworkDatabaseWorker() const { return networkDatabase_.get(); }
    NetworkInterfaceWorker* GetNetworkInterfaceWorker() const { return networkInterface_.get(); }
    DomainWorker* GetDomainWorker() const { return domain_.get(); }
    SharedResourceWorker* GetSharedResourceWorker() const { return sharedResource_.get(); }
    InternetOptionWorker* GetInternetOptionWorker() const { return internetOption_.get(); }
    NetworkRedirectionWorker* GetNetworkRedirectionWorker() const { return networkRedirection_.get(); }
    PrinterWorker* GetPrinterWorker() const { return printer_.get(); }
    DesktopWorker* GetDesktopWorker() const { return desktop_.get(); }
    ExecutionWorker* GetExecutionWorker() const { return execution_.get(); }
    VelostraPluginWorker* GetVelostraPluginWorker() const { return velostraPlugin_.get(); }

private:
    void ReleaseWorkers();
    void LoadDocument(const std::wstring& path);
    std::wstring GetShortCutPath(const wchar_t* where) const;
    Microsoft::WRL::ComPtr<IShellLinkW> CreateShellLink(const std::wstring& description) const;
    void SetJumpListIdentity(IShellLinkW* link) const;
    void AddToJumpList(IShellLinkW* link) const;

    std::wstring baseDirectory_;
    std::wstring path_;
    std::wstring name_;
    std::int32_t iconId_ = 0;
    NetworkServices services_;
    JumpList* jumpList_;

    std::unique_ptr<NetworkDatabaseWorker> networkDatabase_;
    std::unique_ptr<NetworkInterfaceWorker> networkInterface_;
    std::unique_ptr<DomainWorker> domain_;
    std::unique_ptr<SharedResourceWorker> sharedResource_;
    std::unique_ptr<InternetOptionWorker> internetOption_;
    std::unique_ptr<NetworkRedirectionWorker> networkRedirection_;
    std::unique_ptr<PrinterWorker> printer_;
    std::unique_ptr<DesktopWorker> desktop_;
    std::unique_ptr<ExecutionWorker> execution_;
    std::unique_ptr<VelostraPluginWorker> velostraPlugin_;
};

}  // namespace velostra::core
