/*
 * Writes and removes the HKEY_CLASSES_ROOT entries of an in-process COM server from its
 * ServerRegistration description, and registers or unregisters its embedded type library.
 * RegisterServer and UnregisterServer first build a ClassesRootScope, which for per-user scope
 * redirects this process's HKEY_CLASSES_ROOT to HKCU\Software\Classes, then call Register or
 * Unregister. Both of those turn std::bad_alloc into E_OUTOFMEMORY, since the public functions are
 * noexcept. Register writes the type library first, then the classes, then the AppID keys, and on
 * any failure runs Unregister. Removal keeps going past failures and reports the first one.
 */
#include "platform/com/ServerRegistration.h"

#include <oleauto.h>
#include <wrl/client.h>

#include <string>

#include "foundation/UniqueHandle.h"
#include "platform/com/ComModule.h"

// Declared by no mingw-w64 header; exported by oleaut32.
extern "C" {
// Called only for RegistrationScope::User; the machine scope uses RegisterTypeLib and
// UnRegisterTypeLib from oleauto.h.
HRESULT WINAPI RegisterTypeLibForUser(ITypeLib* library, OLECHAR* path, OLECHAR* helpFolder);
HRESULT WINAPI UnRegisterTypeLibForUser(REFGUID libraryId, WORD major, WORD minor, LCID locale, SYSKIND kind);
}

namespace velostra::com {

namespace {

std::wstring GuidText(const GUID& id) {
    // StringFromGUID2 writes the braced form, 38 characters plus the terminator, so 40 characters
    // is enough.
    wchar_t text[40] = {};
    ::StringFromGUID2(id, text, 40);
    return text;
}

// Creates HKCR\<path> (and its parents) and sets its default value when given.
HRESULT WriteKey(const std::wstring& path, const wchar_t* defaultValue, const wchar_t* valueName = nullptr,
                 const wchar_t* value = nullptr) {
    UniqueRegKey key;
    // RegCreateKeyExW opens a key that already exists, so registering twice overwrites the values
    // instead of failing. Each later step runs only while status is still ERROR_SUCCESS, so the
    // first Win32 error is the one converted.
    LONG status = ::RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_SET_VALUE, nullptr, key.put(), nullptr);
    auto setString = [&](const wchar_t* name, const wchar_t* text) {
        // The byte count includes the terminating null, as REG_SZ expects: "Apartment" has 9
        // characters, so (9 + 1) * 2 = 20 bytes.
        const DWORD bytes = static_cast<DWORD>((::lstrlenW(text) + 1) * sizeof(wchar_t));
        return ::RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes);
    };
    if (status == ERROR_SUCCESS && defaultValue) {
        status = setString(nullptr, defaultValue);
    }
    // Callers that pass valueName also pass its value, which setString measures and writes.
    if (status == ERROR_SUCCESS && valueName) {
        status = setString(valueName, value);
    }
    return HRESULT_FROM_WIN32(status);
}

HRESULT DeleteTree(const std::wstring& path) {
    LONG status = ::RegDeleteTreeW(HKEY_CLASSES_ROOT, path.c_str());
    if (status == ERROR_SUCCESS) {
        // RegDeleteTreeW empties the key; remove the key itself as well.
        status = ::RegDeleteKeyW(HKEY_CLASSES_ROOT, path.c_str());
    }
    // A key that is already absent counts as removed, so unregistering a server that was never
    // registered, or unregistering it twice, answers S_OK.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(status);
}

bool KeyExists(const std::wstring& path) {
    UniqueRegKey key;
    return ::RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

// progId "VelostraLib.Dictionary" with progIdVersion 1 gives "VelostraLib.Dictionary.1".
std::wstring CurrentProgId(const ServerRegistration& server, const ClassRegistration& cls) {
    return std::wstring(cls.progId) + L"." + std::to_wstring(server.progIdVersion);
}

// Links the names both ways: the class key names the current and version-independent ProgIDs, each
// ProgID names the class id, and CurVer leads from the independent name to the current one.
// Writing stops at the first failure.
HRESULT WriteProgIds(const ServerRegistration& server, const ClassRegistration& cls, const std::wstring& classKey) {
    const std::wstring classId = GuidText(*cls.classId);
    const std::wstring current = CurrentProgId(server, cls);
    const std::wstring independent = cls.progId;
    HRESULT hr = WriteKey(classKey + L"\\ProgID", current.c_str());
    if (SUCCEEDED(hr)) hr = WriteKey(classKey + L"\\VersionIndependentProgID", cls.progId);
    if (SUCCEEDED(hr)) hr = WriteKey(current, cls.description);
    if (SUCCEEDED(hr)) hr = WriteKey(current + L"\\CLSID", classId.c_str());
    if (SUCCEEDED(hr)) hr = WriteKey(independent, cls.description);
    if (SUCCEEDED(hr)) hr = WriteKey(independent + L"\\CLSID", classId.c_str());
    if (SUCCEEDED(hr)) hr = WriteKey(independent + L"\\CurVer", current.c_str());
    return hr;
}

HRESULT WriteClass(const ServerRegistration& server, const ClassRegistration& cls, const std::wstring& modulePath,
                   const std::wstring& libraryId) {
    const std::wstring classKey = L"CLSID\\" + GuidText(*cls.classId);
    // Without a type library libraryId stays empty, so the Programmable and TypeLib keys are
    // skipped even when cls.keys asks for them.
    const bool library = !libraryId.empty();
    HRESULT hr = WriteKey(classKey, cls.description);
    // The module path becomes the default value and ThreadingModel a named value of the same key,
    // both set in one WriteKey call.
    if (SUCCEEDED(hr)) hr = WriteKey(classKey + L"\\InprocServer32", modulePath.c_str(), L"ThreadingModel", server.threadingModel);
    if (SUCCEEDED(hr) && cls.version) hr = WriteKey(classKey + L"\\Version", cls.version);
    // A null default value makes WriteKey create an empty key, which is all Programmable needs.
    if (SUCCEEDED(hr) && library && (cls.keys & kClassProgrammable)) hr = WriteKey(classKey + L"\\Programmable", nullptr);
    if (SUCCEEDED(hr) && library && (cls.keys & kClassTypeLib)) hr = WriteKey(classKey + L"\\TypeLib", libraryId.c_str());
    if (SUCCEEDED(hr) && cls.progId) hr = WriteProgIds(server, cls, classKey);
    return hr;
}

// The module's embedded type library and a copy of its identity.
HRESULT EmbeddedLibrary(Microsoft::WRL::ComPtr<ITypeLib>& library, TLIBATTR& identity) {
    HRESULT hr = ComModule::LoadTypeLibrary(&library);
    if (FAILED(hr)) {
        return hr;
    }
    TLIBATTR* attributes = nullptr;
    hr = library->GetLibAttr(&attributes);
    if (FAILED(hr)) {
        return hr;
    }
    // The attributes are copied out before ReleaseTLibAttr frees them, so callers keep no pointer
    // into the library.
    identity = *attributes;
    library->ReleaseTLibAttr(attributes);
    return S_OK;
}

HRESULT RegisterTypeLibrary(const std::wstring& modulePath, RegistrationScope scope, std::wstring& libraryId) {
    Microsoft::WRL::ComPtr<ITypeLib> library;
    TLIBATTR identity = {};
    HRESULT hr = EmbeddedLibrary(library, identity);
    if (FAILED(hr)) {
        return hr;
    }
    // libraryId is set only once the library has loaded; WriteClass reads it for each class's
    // TypeLib key.
    libraryId = GuidText(identity.guid);
    // No help files ship with the server: an empty help folder.
    std::wstring path = modulePath;
    // The registration calls take non-const strings, hence the writable copies of the path and the
    // empty help folder.
    wchar_t emptyHelpFolder[] = L"";
    return scope == RegistrationScope::User ? ::RegisterTypeLibForUser(library.Get(), &path[0], emptyHelpFolder)
                                            : ::RegisterTypeLib(library.Get(), &path[0], emptyHelpFolder);
}

HRESULT UnregisterTypeLibrary(RegistrationScope scope) {
    Microsoft::WRL::ComPtr<ITypeLib> library;
    TLIBATTR a = {};
    HRESULT hr = EmbeddedLibrary(library, a);
    if (FAILED(hr)) {
        return hr;
    }
    // Builds TypeLib\{guid}\<major>.<minor> with decimal numbers, such as "1.0" for version 1.0.
    // When that key is missing, S_OK is answered without calling the unregister function.
    const std::wstring versionKey = L"TypeLib\\" + GuidText(a.guid) + L"\\" + std::to_wstring(a.wMajorVerNum) + L"." +
                                    std::to_wstring(a.wMinorVerNum);
    if (!KeyExists(versionKey)) {
        return S_OK;
    }
    return scope == RegistrationScope::User
               ? ::UnRegisterTypeLibForUser(a.guid, a.wMajorVerNum, a.wMinorVerNum, a.lcid, a.syskind)
               : ::UnRegisterTypeLib(a.guid, a.wMajorVerNum, a.wMinorVerNum, a.lcid, a.syskind);
}

HRESULT RemoveEntries(const ServerRegistration& server, RegistrationScope scope) {
    HRESULT first = S_OK;
    // Records only the first failure while every later removal still runs, so one key that cannot
    // be deleted does not leave the others behind.
    auto keep = [&](HRESULT hr) {
        if (FAILED(hr) && SUCCEEDED(first)) {
            first = hr;
        }
    };
    for (std::size_t i = 0; i < server.classCount; ++i) {
        const ClassRegistration& cls = server.classes[i];
        keep(DeleteTree(L"CLSID\\" + GuidText(*cls.classId)));
        if (cls.progId) {
            keep(DeleteTree(CurrentProgId(server, cls)));
            keep(DeleteTree(cls.progId));
        }
    }
    if (server.appId) {
        keep(DeleteTree(L"AppID\\" + GuidText(*server.appId)));
        // appModuleName is read whenever appId is set, so a server with an application id must
        // also give a module name.
        keep(DeleteTree(std::wstring(L"AppID\\") + server.appModuleName));
    }
    if (server.typeLibrary) {
        keep(UnregisterTypeLibrary(scope));
    }
    return first;
}

HRESULT WriteEntries(const ServerRegistration& server, RegistrationScope scope) {
    std::wstring modulePath;
    // Fails before any key is written; Register still runs its removal afterwards.
    HRESULT hr = ComModule::FileName(modulePath);
    if (FAILED(hr)) {
        return hr;
    }
    std::wstring libraryId;
    // The type library goes first because its id is written into each class's TypeLib key.
    if (server.typeLibrary) {
        hr = RegisterTypeLibrary(modulePath, scope, libraryId);
        if (FAILED(hr)) {
            return hr;
        }
    }
    // The loop stops at the first class that fails; the rollback then removes every class,
    // including those never written.
    for (std::size_t i = 0; i < server.classCount && SUCCEEDED(hr); ++i) {
        hr = WriteClass(server, server.classes[i], modulePath, libraryId);
    }
    if (SUCCEEDED(hr) && server.appId) {
        const std::wstring appId = GuidText(*server.appId);
        hr = WriteKey(L"AppID\\" + appId, server.appName);
        if (SUCCEEDED(hr)) {
            // This key gets no default value, only an AppID value holding the braced id.
            hr = WriteKey(std::wstring(L"AppID\\") + server.appModuleName, nullptr, L"AppID", appId.c_str());
        }
    }
    return hr;
}

// For per-user registration this process's HKEY_CLASSES_ROOT stands for the
// user's classes key while the entries are written or removed, so one set of
// writers serves both scopes.
class ClassesRootScope {
public:
    explicit ClassesRootScope(RegistrationScope scope) {
        // Machine scope leaves the predefined key alone, and result_ stays S_OK.
        if (scope == RegistrationScope::Machine) {
            return;
        }
        UniqueRegKey classes;
        LSTATUS status = ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_ALL_ACCESS, nullptr, classes.put(), nullptr);
        if (status == ERROR_SUCCESS) {
            // RegOverridePredefKey maps HKEY_CLASSES_ROOT to the opened key for the whole process,
            // until the destructor restores it by passing null.
            status = ::RegOverridePredefKey(HKEY_CLASSES_ROOT, classes.get());
        }
        // Only a successful override is undone in the destructor.
        overridden_ = status == ERROR_SUCCESS;
        result_ = HRESULT_FROM_WIN32(status);
    }
    ~ClassesRootScope() {
        if (overridden_) {
            ::RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        }
    }
    // A copy would restore the predefined key a second time.
    ClassesRootScope(const ClassesRootScope&) = delete;
    ClassesRootScope& operator=(const ClassesRootScope&) = delete;

    HRESULT Result() const { return result_; }

private:
    bool overridden_ = false;
    HRESULT result_ = S_OK;
};

HRESULT Unregister(const ServerRegistration& server, RegistrationScope scope) noexcept {
    try {
        // Every key path is a freshly built string, so std::bad_alloc is the failure caught here.
        return RemoveEntries(server, scope);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT Register(const ServerRegistration& server, RegistrationScope scope) noexcept {
    // Starts as E_OUTOFMEMORY, so a std::bad_alloc caught below becomes the answer and still
    // triggers the rollback.
    HRESULT hr = E_OUTOFMEMORY;
    try {
        hr = WriteEntries(server, scope);
    } catch (const std::bad_alloc&) {
    }
    if (FAILED(hr)) {
        // Leave no half-registered server behind.
        Unregister(server, scope);
    }
    return hr;
}

}  // namespace

HRESULT RegisterServer(const ServerRegistration& server, RegistrationScope scope) noexcept {
    ClassesRootScope root(scope);
    // When the per-user override cannot be set, nothing is written and its error is the answer.
    // root lives until the return, so Register runs under the override.
    return FAILED(root.Result()) ? root.Result() : Register(server, scope);
}

HRESULT UnregisterServer(const ServerRegistration& server, RegistrationScope scope) noexcept {
    ClassesRootScope root(scope);
    return FAILED(root.Result()) ? root.Result() : Unregister(server, scope);
}

bool IsPerUserCommandLine(LPCWSTR commandLine) noexcept {
    // The whole command line must equal "user", ignoring case: "User" picks per-user, while "user
    // " or null picks the machine.
    return commandLine != nullptr && ::CompareStringOrdinal(commandLine, -1, L"user", -1, TRUE) == CSTR_EQUAL;
}

HRESULT InstallServer(const ServerRegistration& server, BOOL install, LPCWSTR commandLine) noexcept {
    const RegistrationScope scope = IsPerUserCommandLine(commandLine) ? RegistrationScope::User : RegistrationScope::Machine;
    return install ? RegisterServer(server, scope) : UnregisterServer(server, scope);
}

}  // namespace velostra::com
