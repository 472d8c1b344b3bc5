/*
 * Creates, sets and reads the DACL of security descriptors; every failure sets the thread's last
 * error through Fail and returns FALSE. Only absolute descriptors can be written.
 * GetSecurityDescriptorDacl reads both forms because the revision byte and the control word at
 * offset 2 sit at the same place in each, and it checks the self-relative flag before it looks for
 * the DACL.
 */
#include "platform/registry/security.h"

#include <cstring>

#include "platform/base/last_error.h"

namespace {

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision) {
  if (!descriptor) return Fail(ERROR_INVALID_PARAMETER);
  if (revision != SECURITY_DESCRIPTOR_REVISION) return Fail(ERROR_INVALID_PARAMETER);
  // Value-initialising leaves owner, group, both ACL pointers and every control flag cleared.
  SECURITY_DESCRIPTOR fresh{};
  fresh.Revision = SECURITY_DESCRIPTOR_REVISION;
  std::memcpy(descriptor, &fresh, sizeof fresh);
  return TRUE;
}

BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl, BOOL defaulted) {
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
  if (!sd || sd->Revision != SECURITY_DESCRIPTOR_REVISION) return Fail(ERROR_INVALID_PARAMETER);
  if (sd->Control & SE_SELF_RELATIVE) return Fail(ERROR_INVALID_PARAMETER);  // only absolute ones change
  // Both DACL flags are cleared first, so a call with present or defaulted FALSE drops what an
  // earlier call set.
  sd->Control &= static_cast<WORD>(~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
  if (present) {
    sd->Control |= SE_DACL_PRESENT;
    if (defaulted) sd->Control |= SE_DACL_DEFAULTED;
    sd->Dacl = dacl;
  } else {
    sd->Dacl = nullptr;
  }
  return TRUE;
}

BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL* present, PACL* dacl, BOOL* defaulted) {
  if (!descriptor || !present || !dacl || !defaulted) return Fail(ERROR_INVALID_PARAMETER);
  const auto* header = static_cast<const BYTE*>(descriptor);
  if (header[0] != SECURITY_DESCRIPTOR_REVISION) return Fail(ERROR_INVALID_PARAMETER);
  WORD control;
  std::memcpy(&control, header + 2, sizeof control);
  *present = (control & SE_DACL_PRESENT) ? TRUE : FALSE;
  *defaulted = (control & SE_DACL_DEFAULTED) ? TRUE : FALSE;
  *dacl = nullptr;
  if (!*present) return TRUE;
  if (control & SE_SELF_RELATIVE) {
    SECURITY_DESCRIPTOR_RELATIVE relative;
    std::memcpy(&relative, descriptor, sizeof relative);
    // A self-relative DACL is an offset from the block's start, and offset 0 means the null DACL,
    // which *dacl already holds.
    if (relative.Dacl != 0) *dacl = reinterpret_cast<PACL>(static_cast<BYTE*>(descriptor) + relative.Dacl);
  } else {
    *dacl = static_cast<SECURITY_DESCRIPTOR*>(descriptor)->Dacl;
  }
  return TRUE;
}
