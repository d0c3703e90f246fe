#pragma once
#include <windows.h>

#include <string>

#include "foundation/DOMDocument.h"
#include "foundation/DOMElement.h"

namespace velostra::ui {

// How an item (or one sub-object of it) ended, as the report view colours it.
enum class ReportType : int {
    Information = 0,
    Warning = 1,
    Error = 2,
};

// One item's report, kept in memory only: a WorkerReport root (the item),
// Entity children (its sub-objects: interfaces, shares, drives, applications)
// and Attribute rows (a localized name and any text) under either.
//
//   <WorkerReport name=".." description=".." reportType="information">
//     <Attribute name=".." value=".."/>
//     <Entity name=".." reportType="error">
//       <Attribute name="Error" value=".."/>
//     </Entity>
//   </WorkerReport>
class WorkerReportDocument : public velostra::DOMDocument {
public:
    WorkerReportDocument(const std::wstring& name, const std::wstring& description);

    // A new Entity at the end of the root, reportType "information".
    DOMElement AddEntity(const std::wstring& name);
    // A row under the root; its name is the string-table text of textId.
    void AddAttribute(UINT textId, const std::wstring& value);
    // A row under the given entity.
    void AddAttributeTo(DOMElement& element, UINT textId, const std::wstring& value);

    void SetReportType(ReportType type);
    void SetEntityReportType(DOMElement& element, ReportType type);

    // "information", "warning" or "error"; a number outside the three is
    // "information".
    static std::wstring GetReportTypeName(ReportType type);

    DOMElement GetRoot() const { return root_; }

private:
    DOMElement root_;
};

}  // namespace velostra::ui
