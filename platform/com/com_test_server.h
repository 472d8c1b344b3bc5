// The interface and classes of the small in-process server that the COM tests load with dlopen.
#pragma once

#include "platform/com/com.h"

inline constexpr IID IID_ITestCalculator{0x5B8E2C31, 0x7D44, 0x4E0A, {0x9C, 0x11, 0x2F, 0x6A, 0x83, 0x10, 0x55, 0xE7}};

// A calculator: slot 3 adds, slot 4 fails the way a throwing implementation would.
struct ITestCalculator : IUnknown {
  static constexpr const IID& iid = IID_ITestCalculator;
  virtual HRESULT Add(LONG a, LONG b, LONG* sum) = 0;
  virtual HRESULT Throw() = 0;
};

// TTestCalculator: ITestCalculator.
inline constexpr CLSID CLSID_TestCalculator{0x1F3C9A70, 0x2B6D, 0x4C85, {0xA1, 0x0E, 0x77, 0x39, 0xC2, 0x5D, 0x08, 0x4B}};
// A class whose construction throws.
inline constexpr CLSID CLSID_TestBroken{0x1F3C9A71, 0x2B6D, 0x4C85, {0xA1, 0x0E, 0x77, 0x39, 0xC2, 0x5D, 0x08, 0x4B}};
