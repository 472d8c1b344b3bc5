// Security descriptors, as far as the registry keeps them: a descriptor may carry a DACL, and the DACL
// may be null (every user gets full access). Owners, groups and SACLs are accepted and ignored.
//
// A descriptor is absolute (made with InitializeSecurityDescriptor, pointing at its ACL) or
// self-relative (one block, as RegGetKeySecurity returns it). The functions here read both.
// Thread-safe: they touch only the memory they are given.
#pragma once

#include "platform/base/windef.h"

using SECURITY_INFORMATION = DWORD;
using SECURITY_DESCRIPTOR_CONTROL = WORD;
using PSID = void*;

constexpr SECURITY_INFORMATION OWNER_SECURITY_INFORMATION = 0x1;
constexpr SECURITY_INFORMATION GROUP_SECURITY_INFORMATION = 0x2;
constexpr SECURITY_INFORMATION DACL_SECURITY_INFORMATION = 0x4;
constexpr SECURITY_INFORMATION SACL_SECURITY_INFORMATION = 0x8;

constexpr SECURITY_DESCRIPTOR_CONTROL SE_DACL_PRESENT = 0x0004;
constexpr SECURITY_DESCRIPTOR_CONTROL SE_DACL_DEFAULTED = 0x0008;
constexpr SECURITY_DESCRIPTOR_CONTROL SE_SELF_RELATIVE = 0x8000;

constexpr DWORD SECURITY_DESCRIPTOR_REVISION = 1;
constexpr BYTE ACL_REVISION = 2;

// The header of an access control list; AclSize bytes in all, the entries follow the header.
struct ACL {
  BYTE AclRevision;
  BYTE Sbz1;
  WORD AclSize;
  WORD AceCount;
  WORD Sbz2;
};
using PACL = ACL*;

// The absolute form, with pointers (its size on this 64-bit platform is 40 bytes, as on Win64).
struct SECURITY_DESCRIPTOR {
  BYTE Revision;
  BYTE Sbz1;
  SECURITY_DESCRIPTOR_CONTROL Control;
  PSID Owner;
  PSID Group;
  PACL Sacl;
  PACL Dacl;
};
using PSECURITY_DESCRIPTOR = void*;

// The self-relative form: offsets from the start of the block instead of pointers (0 = none).
struct SECURITY_DESCRIPTOR_RELATIVE {
  BYTE Revision;
  BYTE Sbz1;
  SECURITY_DESCRIPTOR_CONTROL Control;
  DWORD Owner;
  DWORD Group;
  DWORD Sacl;
  DWORD Dacl;
};

constexpr DWORD SECURITY_DESCRIPTOR_MIN_LENGTH = sizeof(SECURITY_DESCRIPTOR);

// Makes `descriptor` (SECURITY_DESCRIPTOR_MIN_LENGTH bytes) an absolute descriptor without owner,
// group or ACLs. Only revision 1 exists (else ERROR_UNKNOWN_REVISION, here ERROR_INVALID_PARAMETER).
BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision);

// Sets or clears the DACL of an absolute descriptor. present with a null `dacl` is the null DACL.
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl, BOOL defaulted);

// Reads the DACL of either form: *present, *dacl (null for the null DACL) and *defaulted.
BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL* present, PACL* dacl, BOOL* defaulted);
