// Loads a large generated configuration (200 applications, 50 adapters, 100
// plug-in items) with the project's loader, and the same file with a bare
// MSXML 6 document making the same kind of queries (each section, each
// element, each attribute), interleaved. Prints the median of each and their
// ratio. Run from the program folder so the plug-ins are found.
#include <winsock2.h>
#include <windows.h>
#include <msxml2.h>
#include <shlwapi.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/config/Configuration.h"
#include "foundation/MsxmlGuids.h"

using Microsoft::WRL::ComPtr;

namespace {

// Builds the whole document in memory as one string: 50 Interface elements under NetworkInterface,
// 200 CommandLine elements under Execution and 100 Plugin elements under VelostraPlugin, with no
// other sections.
std::string Generate() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Velostra version=\"1.2\" name=\"Large\" iconId=\"1\">";
    xml += "<NetworkInterface>";
    for (int i = 0; i < 50; ++i) {
        char id[64];
        // Only the first group of the id changes, as 0xB000 + i printed as eight hex digits: i = 0
        // gives 0000B000 and i = 49 gives 0000B031, so no two adapters share an id.
        std::snprintf(id, sizeof(id), "{%08X-7E57-4C0D-9A11-56454C4F5354}", 0xB000 + i);
        const std::string n = std::to_string(i % 250 + 1);
        xml += std::string("<Interface id=\"") + id + "\" name=\"Adapter " + n + "\" status=\"TRUE\">"
               "<IPv4 Connectivity=\"LOCALNET\"><Static><IPAddress ipAddress=\"10.1." + n + ".5\" subnetMask=\"255.255.255.0\"/></Static>"
               "<DefaultGateway><Gateway ipAddress=\"10.1." + n + ".1\" metric=\"10\"/></DefaultGateway>"
               "<DNS domain=\"site" + n + ".example\"><DNSServer><Server ipAddress=\"10.1." + n + ".2\"/></DNSServer>"
               "<DynamicDNS enabled=\"TRUE\" registAdapterDomainName=\"FALSE\"/></DNS>"
               "<WINS tcpipNetbiosOption=\"DEFAULT\"><WINSServer><Server ipAddress=\"10.1." + n + ".3\"/></WINSServer></WINS>"
               "</IPv4></Interface>";
    }
    xml += "</NetworkInterface><Execution>";
    for (int i = 0; i < 200; ++i) {
        xml += "<CommandLine command=\"C:\\Tools\\tool" + std::to_string(i) + ".exe\" argument=\"/quiet /n:" +
               std::to_string(i) + "\"/>";
    }
    xml += "</Execution><VelostraPlugin>";
    for (int i = 0; i < 100; ++i) {
        const std::string k = std::to_string(i);
        // Each Plugin holds two Configuration entries, a key and a value, both numbered by k so
        // that no two items are alike.
        xml += "<Plugin pluginId=\"Tanglemoor.Registry\"><Configuration name=\"1\" value=\"[DATA]HKEY_CURRENT_USER\\Software\\Bench" + k +
               "\"/><Configuration name=\"1.Value\" value=\"[REG_SZ]" + k + "\"/></Plugin>";
    }
    return xml + "</VelostraPlugin></Velostra>\r\n";
}

// Walks the subtree depth first, adding to reads once for each attribute whose value comes back as
// a string; the count goes on across sections because reads is shared.
void ReadAll(IXMLDOMNode* node, std::size_t& reads) {
    ComPtr<IXMLDOMNamedNodeMap> attributes;
    if (SUCCEEDED(node->get_attributes(attributes.GetAddressOf())) && attributes) {
        long count = 0;
        attributes->get_length(&count);
        ComPtr<IXMLDOMElement> element;
        // Values are read by name through the element's getAttribute, the lookup a loader makes,
        // rather than from the attribute node found in the map.
        node->QueryInterface(velostra::msxml::IID_IXMLDOMElement, reinterpret_cast<void**>(element.GetAddressOf()));
        for (long i = 0; i < count; ++i) {
            ComPtr<IXMLDOMNode> attribute;
            attributes->get_item(i, attribute.GetAddressOf());
            BSTR name = nullptr;
            attribute->get_nodeName(&name);
            VARIANT value;
            VariantInit(&value);
            element->getAttribute(name, &value);
            reads += value.vt == VT_BSTR ? 1 : 0;
            VariantClear(&value);
            SysFreeString(name);
        }
    }
    ComPtr<IXMLDOMNodeList> children;
    // "*" selects child elements only, so text and comments are not walked.
    BSTR all = SysAllocString(L"*");
    node->selectNodes(all, children.GetAddressOf());
    SysFreeString(all);
    long length = 0;
    children->get_length(&length);
    for (long i = 0; i < length; ++i) {
        ComPtr<IXMLDOMNode> child;
        children->get_item(i, child.GetAddressOf());
        ReadAll(child.Get(), reads);
    }
}

// Parses the file with a plain MSXML 6 document and reads every section the same way, returning
// the number of attribute values read.
std::size_t BareLoad(const std::wstring& path) {
    ComPtr<IXMLDOMDocument2> document;
    CoCreateInstance(velostra::msxml::CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER,
                     velostra::msxml::IID_IXMLDOMDocument2, reinterpret_cast<void**>(document.GetAddressOf()));
    // A synchronous load without validation or external resolution returns only once the file is
    // parsed and fetches nothing more.
    document->put_async(VARIANT_FALSE);
    document->put_validateOnParse(VARIANT_FALSE);
    document->put_resolveExternals(VARIANT_FALSE);
    // From a stream on the file, as the project's loader reads it.
    ComPtr<IStream> stream;
    SHCreateStreamOnFileEx(path.c_str(), STGM_READ | STGM_SHARE_DENY_NONE, FILE_ATTRIBUTE_NORMAL, FALSE, nullptr,
                           stream.GetAddressOf());
    VARIANT file;
    VariantInit(&file);
    file.vt = VT_UNKNOWN;
    // The VARIANT borrows the pointer the ComPtr owns and is never passed to VariantClear, so the
    // stream is released once, by the ComPtr.
    file.punkVal = stream.Get();
    VARIANT_BOOL loaded = VARIANT_FALSE;
    document->load(file, &loaded);
    std::size_t reads = 0;
    // Ten section names are queried; only NetworkInterface, Execution and VelostraPlugin exist in
    // the generated file, so the other seven cost a query and nothing more.
    for (const wchar_t* section : {L"NetworkDataBase", L"NetworkInterface", L"Domain", L"SharedResource",
                                   L"InternetOption", L"NetworkRedirection", L"Printer", L"Desktop", L"Execution",
                                   L"VelostraPlugin"}) {
        BSTR query = SysAllocString((std::wstring(L"//Velostra/") + section).c_str());
        ComPtr<IXMLDOMNode> node;
        // selectSingleNode returns S_FALSE when nothing matches, so only S_OK means a node was
        // found.
        if (document->selectSingleNode(query, node.GetAddressOf()) == S_OK) {
            ReadAll(node.Get(), reads);
        }
        SysFreeString(query);
    }
    return reads;
}

// Converts a counter difference to milliseconds: 30,000 ticks at a frequency of 10,000,000 Hz give
// 3 ms.
double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // Takes the element at size / 2 after sorting: with the default 21 rounds that is index 10,
    // the exact middle; for an even count it is the upper of the two middle values.
    return values[values.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // 21 rounds when no argument is given.
    const int rounds = argc > 1 ? _wtoi(argv[1]) : 21;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // If the folder already exists, CreateDirectoryW fails and the folder is reused.
    const std::wstring folder = std::wstring(temp) + L"velostra-bench-large";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring path = folder + L"\\config.xml";
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the first load.
    std::ofstream(path.c_str(), std::ios::binary) << Generate();

    std::vector<double> project;
    std::vector<double> bare;
    // The first round of each warms MSXML and the plug-in's files.
    for (int round = -1; round < rounds; ++round) {
        // Three readings split each round into two back-to-back spans: t0 to t1 for the project's
        // loader, t1 to t2 for bare MSXML.
        LARGE_INTEGER t0, t1, t2;
        QueryPerformanceCounter(&t0);
        {
            // The block makes the Configuration's destruction happen before t1, so its teardown
            // counts in the project figure.
            velostra::core::Configuration configuration(folder + L"\\");
            configuration.Load(path);
        }
        QueryPerformanceCounter(&t1);
        BareLoad(path);
        QueryPerformanceCounter(&t2);
        // Round -1 is timed but dropped.
        if (round >= 0) {
            project.push_back(Milliseconds(t0, t1));
            bare.push_back(Milliseconds(t1, t2));
        }
    }
    const double p = Median(project);
    const double b = Median(bare);
    // A ratio above 1 means the project's loader took longer than bare MSXML.
    std::printf("large configuration load: project %.2f ms, bare MSXML %.2f ms, ratio %.2fx (median of %d)\n", p, b,
                p / b, rounds);
    // Every COM object is out of scope by now, so the apartment can be closed.
    CoUninitialize();
    return 0;
}
