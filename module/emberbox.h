/* Emberbox.so: what a host program calls, by name, after loading the library with dlopen. */
#ifndef EMBERBOX_MODULE_H
#define EMBERBOX_MODULE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What a host may pass to override the options: 5 bytes, packed, little-endian. */
#pragma pack(push, 1)
typedef struct EmberboxShredOptions {
  unsigned short Passes;       /* overwrite passes per file */
  unsigned char DeleteFiles;   /* 0: each file is only overwritten and stays where it is */
  unsigned char FillByte;      /* the byte every pass writes */
  unsigned char ShowProgress;  /* 0: no progress window */
} EmberboxShredOptions;
#pragma pack(pop)

/* Sends `count` paths to the bin: `buffer` holds Windows paths ("C:\Docs\a.txt"), each ended by a
   NUL, the list by a second NUL; it is read no further than count x 260 bytes. The bin folders are
   prepared first. Items on fixed drives are moved into their drive's bin; items on other lettered
   drives are shredded in place, after the shred question. The low byte of `refresh_icon` says
   whether the bin icon is brought up to date at the end. 1 when the buffer held any path, else 0. */
typedef unsigned char (*ExtPreparateDataFunction)(const char* buffer, int count, int refresh_icon);
unsigned char ExtPreparateData(const char* buffer, int count, int refresh_icon);

/* Shreds everything in the bins of all fixed drives, after the shred question; `options` (may be
   null) replaces the user's options. Always 1. */
typedef unsigned char (*ShredAllItemsFunction)(const EmberboxShredOptions* options);
unsigned char ShredAllItems(const EmberboxShredOptions* options);

/* Shows the bin icon empty or full, as the bin is, and refreshes the desktop and every browser. */
typedef void (*UpdateIconFunction)(void);
void UpdateIcon(void);

/* Shows the options window modally: the four options on one page, with OK, Cancel and Apply; Apply
   and OK store them and switch the context-menu entry and the Send To shortcut as their check boxes
   say. A host passes NULL (the library's own view passes a window it made). Returns 1 when the
   window was closed with OK, 2 with Cancel, Escape or its close button. A host without a window
   backend (see emberbox options --window) gets 2 at once. */
typedef int32_t (*ShowEmberboxPropsFunction)(void* window);
int32_t ShowEmberboxProps(void* window);

/* The library is also an in-process COM server (DllGetClassObject and DllCanUnloadNow are COM's to
   call). What a registration tool calls: DllRegisterServer writes the registration of the library's
   classes and type library, switches the context-menu entry and the Send To shortcut on and brings the
   bin icon up to date; DllUnregisterServer takes it away again. Each returns an HRESULT: 0 (S_OK), or
   0x80004005 (E_FAIL) when a step failed, which ends it; what was done stays. */
typedef int32_t (*DllRegisterServerFunction)(void);
int32_t DllRegisterServer(void);
int32_t DllUnregisterServer(void);

#ifdef __cplusplus
}
#endif

#endif
