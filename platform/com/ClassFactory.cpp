#include "platform/com/ClassFactory.h"

#include "platform/com/ComModule.h"
#include "platform/com/ComObject.h"

namespace velostra::com {

ClassFactory::ClassFactory(CreateFunction create) noexcept : create_(create) {}

void* ClassFactory::FindInterface(REFIID iid) noexcept {
    return CastTo<IClassFactory>(this, iid);
}

STDMETHODIMP ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** result) {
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

HRESULT GetClassObject(const ClassEntry* classes, std::size_t count, REFCLSID classId, REFIID iid,
                       void** result) noexcept {
    if (!result) {
        return E_POINTER;
    }
    *result = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        if (::IsEqualCLSID(*classes[i].classId, classId)) {
            return ComObject<ClassFactory>::CreateAggregatable(nullptr, iid, result, classes[i].create);
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace velostra::com
