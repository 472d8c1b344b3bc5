// Shell item IDs and the shell's enumeration interface.
//
// An item ID list is a sequence of elements, each starting with its 16-bit length cb (cb included),
// ended by a 16-bit zero. Lists are allocated with the task allocator and freed by whoever holds them.
#pragma once

#include <cstddef>

#include "platform/com/com.h"

#pragma pack(push, 1)
struct SHITEMID {
  WORD cb;
  BYTE abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
#pragma pack(pop)

using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

inline constexpr IID IID_IEnumIDList{0x000214F2, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IEnumIDList : IUnknown {
  static constexpr const IID& iid = IID_IEnumIDList;
  virtual HRESULT Next(ULONG celt, LPITEMIDLIST* rgelt, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumIDList** enumerator) = 0;
};
using LPENUMIDLIST = IEnumIDList*;

// The byte size of a whole item ID list, its terminator included; 0 for null.
UINT ILGetSize(LPCITEMIDLIST list);

// A copy of a list from the task allocator; null for null or when out of memory.
LPITEMIDLIST ILClone(LPCITEMIDLIST list);

// Frees a list with the task allocator.
void ILFree(LPITEMIDLIST list);
