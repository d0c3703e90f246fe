/*
 * Creates and removes one share of this computer through the injected NetworkShares, turning
 * netapi status codes into the foundation exceptions. Add builds a level-502 record whose strings
 * point into the Resource's own members, so the record is valid only for the duration of the call.
 * Delete treats a share that is already gone as success, so removing it twice does not throw.
 */
#include "core/workers/Resource.h"

#include "foundation/Exception.h"

namespace velostra::core {

Resource::Resource(std::wstring type, std::wstring name, std::wstring path, std::wstring comment,
                   std::int32_t maxUses, NetworkShares& shares)
    : type(std::move(type)),
      name(std::move(name)),
      path(std::move(path)),
      comment(std::move(comment)),
      maxUses(maxUses),
      shares_(&shares) {}

void Resource::Add() const {
    SHARE_INFO_502 share = {};
    share.shi502_netname = const_cast<wchar_t*>(name.c_str());
    // Any type other than exactly "DISKTREE", including "disktree" or an empty string, becomes a
    // printer queue share.
    share.shi502_type = type == L"DISKTREE" ? STYPE_DISKTREE : STYPE_PRINTQ;
    share.shi502_remark = const_cast<wchar_t*>(comment.c_str());
    share.shi502_permissions = 0;
    // A negative maxUses wraps to a large unsigned count; for example, -1 becomes 0xFFFFFFFF,
    // which is SHI_USES_UNLIMITED.
    share.shi502_max_uses = static_cast<DWORD>(maxUses);
    share.shi502_current_uses = 0;
    share.shi502_path = const_cast<wchar_t*>(path.c_str());
    share.shi502_passwd = nullptr;
    // No descriptor: the system applies its default share permissions. An
    // empty descriptor would have no access list and so let everyone change
    // the shared files.
    share.shi502_security_descriptor = nullptr;

    const DWORD result = shares_->Add(share);
    switch (result) {
    case NERR_Success:
        return;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case NERR_UnknownDevDir:
        throw NotFoundException(L"Resource::Add", path);
    case ERROR_ACCESS_DENIED:
        throw AccessViolationException(L"Resource::Add", path);
    default:
        throw RuntimeException(L"Resource::Add", L"::NetShareAdd()", result);
    }
}

void Resource::Delete() const {
    const DWORD result = shares_->Delete(name);
    switch (result) {
    case NERR_Success:
    case NERR_NetNameNotFound:
        return;
    case ERROR_ACCESS_DENIED:
        throw AccessViolationException(L"Resource::Delete", name);
    default:
        throw RuntimeException(L"Resource::Delete", L"::NetShareDel()", result);
    }
}

}  // namespace velostra::core
