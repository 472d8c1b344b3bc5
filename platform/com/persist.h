// The persistence interfaces: IPersist (which class an object is) and IPersistFile (an object kept in a
// file of its own, loaded from and saved to a Windows path given in UTF-16).
#pragma once

#include "platform/com/com.h"

inline constexpr IID IID_IPersist{0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IPersistFile{0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Modes of IPersistFile::Load.
constexpr DWORD STGM_READ = 0x00000000;
constexpr DWORD STGM_WRITE = 0x00000001;
constexpr DWORD STGM_READWRITE = 0x00000002;

struct IPersist : IUnknown {
  static constexpr const IID& iid = IID_IPersist;
  virtual HRESULT GetClassID(CLSID* class_id) = 0;
};

struct IPersistFile : IPersist {
  static constexpr const IID& iid = IID_IPersistFile;
  // S_OK when the object changed since it was last loaded or saved, S_FALSE otherwise.
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(LPCOLESTR file_name, DWORD mode) = 0;
  // Saves to `file_name`, or to the current file when it is null. With `remember` the file becomes
  // the current one.
  virtual HRESULT Save(LPCOLESTR file_name, BOOL remember) = 0;
  virtual HRESULT SaveCompleted(LPCOLESTR file_name) = 0;
  // The current file in a string from the task allocator; S_FALSE (and a null string) when none.
  virtual HRESULT GetCurFile(LPOLESTR* file_name) = 0;
};
