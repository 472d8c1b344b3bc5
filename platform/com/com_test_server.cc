// A tiny in-process server for the COM tests: two classes, the two COM exports.
#include <stdexcept>

#include "platform/com/com_object.h"
#include "platform/com/com_test_server.h"

namespace {

using emberbox::platform::ComCall;
using emberbox::platform::Implements;
using emberbox::platform::TComObject;
using emberbox::platform::TComObjectFactory;
using emberbox::platform::ThreadingModel;

class TTestCalculator : public Implements<TComObject, ITestCalculator> {
 public:
  HRESULT Add(LONG a, LONG b, LONG* sum) override {
    // A null out pointer gets E_POINTER instead of a write through null.
    if (!sum) return E_POINTER;
    *sum = a + b;
    return S_OK;
  }
  HRESULT Throw() override {
    // ComCall catches the exception inside the module and turns it into an HRESULT; the test
    // expects E_UNEXPECTED.
    return ComCall([]() -> HRESULT { throw std::runtime_error("inside a COM method"); });
  }
};

class TTestBroken : public TComObject {
 public:
  // The throw comes out of CreateObject's new, and the test expects the request to end as
  // E_UNEXPECTED.
  TTestBroken() { throw std::runtime_error("cannot construct"); }
};

// Made when the library is loaded, gone when it is unloaded.
TComObjectFactory calculator_factory(CLSID_TestCalculator, "TestCalculator", "Emberbox test calculator",
                                     ThreadingModel::kApartment,
                                     emberbox::platform::CreateObject<TTestCalculator>);
TComObjectFactory broken_factory(CLSID_TestBroken, "TestBroken", "Emberbox broken test class",
                                 ThreadingModel::kApartment, emberbox::platform::CreateObject<TTestBroken>);

}  // namespace

// Default visibility keeps this export visible outside the module, while the runtime's own symbols
// stay hidden in it.
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                            void** object) {
  // Wrapped in ComCall so that no exception leaves the library through the export.
  return ComCall([&] { return emberbox::platform::ComServerGetClassObject(clsid, riid, object); });
}

// S_OK only when no object, factory reference or lock remains; that is what lets
// CoFreeUnusedLibraries unload the library.
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return emberbox::platform::ComServerCanUnloadNow();
}
