/*
 * Serves class objects for an in-process server: GetClassObject looks up the requested class in a
 * table and builds a new ClassFactory around that entry's create function, wrapped in ComObject so
 * the factory holds a module lock while it lives. LockServer adds or drops a further lock on the
 * same ComModule count.
 */
#include "platform/com/ClassFactory.h"

#include "platform/com/ComModule.h"
#include "platform/com/ComObject.h"
#include "platform/com/ServerRegistration.h"

namespace velostra::com {

ClassFactory::ClassFactory(CreateFunction create) noexcept : create_(create) {}

void* ClassFactory::FindInterface(REFIID iid) noexcept {
    return CastTo<IClassFactory>(this, iid);
}

STDMETHODIMP ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** result) {
    // Outer, iid and result pass through unchanged, so aggregation checks are the create
    // function's business.
    return create_(outer, iid, result);
}

STDMETHODIMP ClassFactory::LockServer(BOOL lock) {
    if (lock) {
        ComModule::Lock();
    } else {
        ComModule::Unlock();
    }
    return S_OK;
}

namespace {

// The factory of the table entry for classId; the entry type only needs the
// members classId and create.
template <class Entry>
HRESULT FactoryFromTable(const Entry* entries, std::size_t count, REFCLSID classId, REFIID iid,
                         void** result) noexcept {
    if (!result) {
        return E_POINTER;
    }
    *result = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        // The first entry with a matching class and a non-null create function wins; classId is
        // dereferenced, so every entry needs one.
        if (::IsEqualCLSID(*entries[i].classId, classId) && entries[i].create) {
            return ComObject<ClassFactory>::CreateAggregatable(nullptr, iid, result, entries[i].create);
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace

HRESULT GetClassObject(const ClassEntry* classes, std::size_t count, REFCLSID classId, REFIID iid,
                       void** result) noexcept {
    return FactoryFromTable(classes, count, classId, iid, result);
}

HRESULT GetClassObject(const ServerRegistration& server, REFCLSID classId, REFIID iid, void** result) noexcept {
    return FactoryFromTable(server.classes, server.classCount, classId, iid, result);
}

}  // namespace velostra::com
