/*
 * Builds the XML report of one item. A WorkerReport root carries the name, description and
 * reportType, Entity children stand for sub-objects, and Attribute rows are named by string-table
 * texts. Every element starts as information, and callers raise it to error with
 * SetEntityReportType.
 */
#include "engine/WorkerReportDocument.h"

#include "foundation/StringUtil.h"

namespace velostra::ui {

WorkerReportDocument::WorkerReportDocument(const std::wstring& name, const std::wstring& description) {
    root_ = CreateElement(L"WorkerReport");
    root_.SetAttribute(L"name", name);
    root_.SetAttribute(L"description", description);
    root_.SetAttribute(L"reportType", GetReportTypeName(ReportType::Information));
    SetDocumentElement(root_);
}

DOMElement WorkerReportDocument::AddEntity(const std::wstring& name) {
    DOMElement entity = CreateElement(L"Entity");
    entity.SetAttribute(L"name", name);
    entity.SetAttribute(L"reportType", GetReportTypeName(ReportType::Information));
    return root_.AppendChild(entity);
}

void WorkerReportDocument::AddAttribute(UINT textId, const std::wstring& value) {
    AddAttributeTo(root_, textId, value);
}

void WorkerReportDocument::AddAttributeTo(DOMElement& element, UINT textId, const std::wstring& value) {
    DOMElement row = CreateElement(L"Attribute");
    // The row's name is the string-table text of textId, not the number itself.
    row.SetAttribute(L"name", LoadResourceString(textId));
    row.SetAttribute(L"value", value);
    element.AppendChild(row);
}

void WorkerReportDocument::SetReportType(ReportType type) { SetEntityReportType(root_, type); }

void WorkerReportDocument::SetEntityReportType(DOMElement& element, ReportType type) {
    element.SetAttribute(L"reportType", GetReportTypeName(type));
}

std::wstring WorkerReportDocument::GetReportTypeName(ReportType type) {
    switch (type) {
    case ReportType::Warning:
        return L"warning";
    case ReportType::Error:
        return L"error";
    // Information and any value not listed both map to "information".
    default:
        return L"information";
    }
}

}  // namespace velostra::ui
