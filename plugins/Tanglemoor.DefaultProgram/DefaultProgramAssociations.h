#pragma once
#include <windows.h>

#include <map>
#include <string>

#include "plugins/support/SiteContext.h"

// Sub-key names of an association root ignore case, as registry names do.
struct RegistryNameLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
};

// The "UserChoice" values to put back below one association root: sub-key
// name to value name to value text.
using AssociationMap = std::map<std::wstring, std::map<std::wstring, std::wstring>, RegistryNameLess>;

// The default-program plug-in's work: the current user's "UserChoice" keys
// below the file-extension and URL-protocol associations, as Configuration
// entries "<section>\<sub-key>" (empty) and "<section>\<sub-key>\<value>"
// (the registry value text), and put back on restore.
class DefaultProgramAssociations {
public:
    // 1 when both roots were captured (a missing root has nothing to capture).
    long Capture(const VelostraCppLib::SiteContext& context);
    // 1 when every "UserChoice" below both roots was cleared and every stored
    // one written again; the restore goes on past single failures.
    long Restore(const VelostraCppLib::SiteContext& context);

    // The stored choices by section: "FileExts" first, "UrlAssociations"
    // second. Entries of other sections, and values whose sub-key has no
    // entry of its own, are dropped.
    static void ReadConfiguration(const VelostraCppLib::SiteContext& context, AssociationMap& fileExts,
                                  AssociationMap& urlAssociations);

private:
    bool CaptureAssociations(const VelostraCppLib::SiteContext& context, const std::wstring& section,
                             const std::wstring& path);
    bool RestoreUserChoices(const VelostraCppLib::SiteContext& context, HKEY root, const std::wstring& rootPath,
                            const AssociationMap& choices);
};
