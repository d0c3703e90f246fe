/*
 * Supplies the process-wide factory that creates Mobile Broadband objects with CoCreateInstance in
 * any server context. System hands out the same shared instance on every call.
 */
#include "core/network/MbnObjectFactory.h"

namespace velostra::core {
namespace {

class SystemMbnObjectFactory : public MbnObjectFactory {
public:
    HRESULT CreateInstance(REFCLSID clsid, REFIID iid, void** object) override {
        return ::CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, object);
    }
};

}  // namespace

std::shared_ptr<MbnObjectFactory> MbnObjectFactory::System() {
    // The local static is initialised once, thread-safely, on first use.
    static const auto factory = std::make_shared<SystemMbnObjectFactory>();
    return factory;
}

}  // namespace velostra::core
