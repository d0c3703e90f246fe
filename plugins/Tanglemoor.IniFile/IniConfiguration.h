#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "plugins/Tanglemoor.IniFile/IniRestoreRecord.h"
#include "plugins/Tanglemoor.IniFile/IniTargetCollection.h"

// Name/value pairs of the plug-in's Configuration dictionary, in the order
// they are written or enumerated.
using IniEntryList = std::vector<std::pair<std::wstring, std::wstring>>;

// Where capture and restore report: errors by the definition's message key
// with their values, and progress lines as they are.
class IniReporter {
public:
    virtual void ReportError(const std::wstring& key, const std::vector<std::wstring>& values) = 0;
    virtual void ReportProgress(const std::wstring& text) = 0;

protected:
    ~IniReporter() = default;
};

// Reads every target's items into entries, target by target in name order:
//   t        the file
//   t.0      [ALL_SECTION]          for "*"
//   t.n      [SECTION]S             for "[S]*"
//   t.n      [ITEM]S                for "[S]k" and for each section under "*"
//   t.n.key  [STR]value or [NONE]   for each key read
// Stops at the first target whose file cannot be found or read (reported);
// the entries of the targets before it stay.
bool CaptureIniTargets(const IniTargetCollection& targets, IniEntryList& entries, IniReporter& reporter);

// The records a stored configuration describes, by target name. Each target
// numbers its own sections: the dictionary's collation interleaves the
// entries of targets such as "AB" and "A-B".
std::map<std::wstring, IniRestoreRecord> CollectIniRestoreRecords(const IniEntryList& configuration);

// Writes the records back into the files of the targets the definition still
// has: "*" clears every section first, "[S]*" replaces section S, then each
// value is written. Stops at the first target that fails (reported).
bool RestoreIniTargets(const IniEntryList& configuration, const IniTargetCollection& targets,
                       IniReporter& reporter);
