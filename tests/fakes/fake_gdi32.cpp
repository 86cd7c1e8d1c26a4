// The gdi32 fakes: GetStockObject, CreateFontW and DeleteObject, for the fonts
// of the simulator's window. Their state (fonts made, failures to inject,
// objects deleted) and call-log lines are in fake_windows.h.
#include <algorithm>

#include "tests/fakes/fake_windows.h"

namespace fake {

// Font calls are answered with made-up handles. CreateFontW records its arguments in fontsCreated,
// and the call's place there decides both its handle and whether it fails. DeleteObject only notes
// what it was given, so a test can match deleted handles against those handed out. The reset
// handler empties the lists, which also starts the numbering of calls again.
std::vector<FontArgs> fontsCreated;
std::vector<int> createFontFailing;
std::vector<win::Handle> deletedObjects;

namespace {

constexpr win::Handle firstFont = 0x20001;

win::Handle fakeGetStockObject(std::int32_t object) {
  calls.push_back("GetStockObject " + dec(object));
  return stockObject(object);
}

win::Handle fakeCreateFontW(std::int32_t height, std::int32_t width, std::int32_t escapement,
                            std::int32_t orientation, std::int32_t weight, std::uint32_t italic,
                            std::uint32_t underline, std::uint32_t strikeOut, std::uint32_t charSet,
                            std::uint32_t outPrecision, std::uint32_t clipPrecision,
                            std::uint32_t quality, std::uint32_t pitchAndFamily,
                            const char16_t* face) {
  FontArgs a{height,   width,        escapement,    orientation, weight,         italic,
             underline, strikeOut,   charSet,       outPrecision, clipPrecision, quality,
             pitchAndFamily, face ? face : u""};
  // Taken before the push, so calls count from 0: a 1 in createFontFailing makes the second call
  // fail.
  const int call = static_cast<int>(fontsCreated.size());
  fontsCreated.push_back(a);
  const bool fails = std::find(createFontFailing.begin(), createFontFailing.end(), call) != createFontFailing.end();
  // A failed call is recorded and uses up its number too: when call 1 fails, three calls return
  // 0x20001, 0 and 0x20003.
  const win::Handle font = fails ? 0 : firstFont + call;
  calls.push_back("CreateFontW " + dec(height) + " " + dec(width) + " " + dec(escapement) + " " +
                  dec(orientation) + " " + dec(weight) + " " + dec(italic) + " " + dec(underline) +
                  " " + dec(strikeOut) + " " + dec(charSet) + " " + dec(outPrecision) + " " +
                  dec(clipPrecision) + " " + dec(quality) + " " + dec(pitchAndFamily) + " " +
                  (face ? utf8(face) : std::string("NULL")) + " -> " + hex(font));
  return font;
}

// Succeeds for any handle but 0, whether or not it was handed out here. A repeated deletion
// succeeds again and is listed twice, and a 0 is listed as well.
std::int32_t fakeDeleteObject(win::Handle object) {
  calls.push_back("DeleteObject " + hex(object));
  deletedObjects.push_back(object);
  return object != 0;
}

struct Init {
  Init() {
    namespace api = win::api;
    setProc(api::GetStockObject, &fakeGetStockObject);
    setProc(api::CreateFontW, &fakeCreateFontW);
    setProc(api::DeleteObject, &fakeDeleteObject);
    onReset([] {
      fontsCreated.clear();
      createFontFailing.clear();
      deletedObjects.clear();
    });
  }
} init;

}  // namespace
}  // namespace fake
