// The built-in items' pictures, as the wizard's item list and the restore
// report show them.
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineFakes.h"
#include "EngineTestSupport.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "TestPictures.h"
#include "core/network/NetworkInterfaceWorker.h"
#include "core/workers/DesktopWorker.h"
#include "core/workers/DomainWorker.h"
#include "core/workers/ExecutionWorker.h"
#include "core/workers/InternetOptionWorker.h"
#include "core/workers/NetworkDatabaseWorker.h"
#include "core/workers/NetworkRedirectionWorker.h"
#include "core/workers/PrinterWorker.h"
#include "core/workers/SharedResourceWorker.h"
#include "engine/DesktopWorkerAdapter.h"
#include "engine/DomainWorkerAdapter.h"
#include "engine/ExecutionWorkerAdapter.h"
#include "engine/InternetOptionWorkerAdapter.h"
#include "engine/NetworkDatabaseWorkerAdapter.h"
#include "engine/NetworkInterfaceWorkerAdapter.h"
#include "engine/NetworkRedirectionWorkerAdapter.h"
#include "engine/PrinterWorkerAdapter.h"
#include "engine/SharedResourceWorkerAdapter.h"

namespace velostra::test {
namespace {

// The 16 x 16 frame of the item list's shield icon (a 32-bit .ico of one
// frame), as 0xAARRGGBB row by row.
std::vector<std::uint32_t> ShieldPixels() {
    const std::string file = ReadBytes(SourceDir() + L"\\wizard\\res\\shield.ico");
    std::vector<std::uint32_t> pixels;
    // The first image's byte offset is the 4-byte field at offset 18: the 6-byte icon header plus
    // 12 bytes into the first 16-byte directory entry. A file shorter than 22 bytes cannot hold
    // that field. The empty vector that results then fails the test's 256-pixel check rather than
    // being read out of bounds.
    if (file.size() < 22) {
        return pixels;
    }
    // Reads a 32-bit value in the machine's little-endian order from any offset. It uses memcpy,
    // so unaligned offsets are fine. It does no bounds check of its own, so each caller checks the
    // file size first.
    const auto at = [&](size_t offset) {
        std::uint32_t value = 0;
        memcpy(&value, file.data() + offset, sizeof(value));
        return value;
    };
    const size_t image = at(18);
    // The bitmap header starts with its own size. Adding that size to the image offset lands on
    // the pixel bits. For example, a 40-byte header at offset 22 puts the bits at 62.
    const size_t bits = image + at(image);  // past the bitmap header
    // Only the 16 x 16 x 4 = 1024 bytes of colour pixels are needed. The mask bytes that follow
    // them are never read.
    if (file.size() < bits + 16 * 16 * 4) {
        return pixels;
    }
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Rows are stored bottom-up, so output row y reads stored row 15 - y. For example, y =
            // 0, x = 0 reads bits + 960. The bytes B, G, R, A read little-endian come out as
            // 0xAARRGGBB directly.
            pixels.push_back(at(bits + (static_cast<size_t>(15 - y) * 16 + x) * 4));  // bottom-up BGRA
        }
    }
    return pixels;
}

// Every opaque pixel of the shield sits in the picture's lower right quarter,
// where the item list draws the shield beside a plug-in that needs those
// rights.
bool CarriesShield(const DecodedPicture& picture, const std::vector<std::uint32_t>& shield) {
    // The shield is compared at offset (16, 16) of a 32 x 32 picture. Only fully opaque shield
    // pixels must match exactly; partly transparent ones are skipped. The shield must hold 256
    // entries.
    for (UINT y = 0; y < 16; ++y) {
        for (UINT x = 0; x < 16; ++x) {
            const std::uint32_t pixel = shield[y * 16 + x];
            if ((pixel >> 24) == 0xFF && picture.At(16 + x, 16 + y) != pixel) {
                return false;
            }
        }
    }
    return true;
}

// The resource number is whatever follows the last '/' in the icon URL. With no '/', rfind gives
// npos and npos + 1 wraps to 0, so the whole URL is parsed. A non-numeric tail makes stoul throw,
// which fails the test.
UINT PictureId(const ui::WorkerAdapter& adapter) {
    const std::wstring url = adapter.GetIconUrl();
    return static_cast<UINT>(std::stoul(url.substr(url.rfind(L'/') + 1)));
}

class ItemPictures : public EngineTest {};

TEST_F(ItemPictures, ItemsThatNeedAdministratorRightsShowTheShieldAndNoOthers) {
    const std::vector<std::uint32_t> shield = ShieldPixels();
    // 256 is 16 x 16. Any other size means the icon file was too short to read.
    ASSERT_EQ(256u, shield.size());

    core::NetworkDatabaseWorker hosts;
    core::NetworkInterfaceWorker interfaces;
    core::DomainWorker domain(std::make_shared<FakeDomainPlatform>());
    FakeShares shares;
    core::SharedResourceWorker folders(shares);
    FakeInternetOptions options;
    core::InternetOptionWorker internet(options);
    FakeConnections connections;
    core::NetworkRedirectionWorker drives(connections);
    core::PrinterWorker printer;
    core::DesktopWorker desktop(FakeActiveDesktop());
    core::ExecutionWorker applications;

    std::vector<std::unique_ptr<ui::WorkerAdapter>> adapters;
    adapters.push_back(std::make_unique<ui::NetworkDatabaseWorkerAdapter>(&hosts));
    adapters.push_back(std::make_unique<ui::NetworkInterfaceWorkerAdapter>(&interfaces));
    adapters.push_back(std::make_unique<ui::DomainWorkerAdapter>(&domain));
    adapters.push_back(std::make_unique<ui::SharedResourceWorkerAdapter>(&folders));
    adapters.push_back(std::make_unique<ui::InternetOptionWorkerAdapter>(&internet));
    adapters.push_back(std::make_unique<ui::NetworkRedirectionWorkerAdapter>(&drives));
    adapters.push_back(std::make_unique<ui::PrinterWorkerAdapter>(&printer));
    adapters.push_back(std::make_unique<ui::DesktopWorkerAdapter>(&desktop));
    adapters.push_back(std::make_unique<ui::ExecutionWorkerAdapter>(&applications));

    for (const auto& adapter : adapters) {
        SCOPED_TRACE(adapter->GetName());
        // A null module handle means the running executable's own resources, looked up under the
        // "HTMLImage" type.
        const DecodedPicture picture = DecodePictureResource(nullptr, PictureId(*adapter), L"HTMLImage");
        ASSERT_TRUE(picture.loaded);
        ASSERT_EQ(32u, picture.width);
        ASSERT_EQ(32u, picture.height);
        // The check runs both ways: an item that needs administrator rights must carry the shield,
        // and any other item must not.
        EXPECT_EQ(adapter->RequireAdministrator(), CarriesShield(picture, shield));
    }
}

}  // namespace
}  // namespace velostra::test
