/*
 * Checks the drop-target registry with a Target that accepts everything: argument errors, one
 * registration per window, and the reference the registry holds from RegisterDragDrop until
 * RevokeDragDrop.
 */
#include "platform/com/drop_registration.h"

#include <gtest/gtest.h>

#include "platform/com/com_object.h"

namespace emberbox::platform {
namespace {

class Target : public Implements<TInterfacedObject, IDropTarget> {
 public:
  HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
  HRESULT DragOver(DWORD, POINTL, DWORD*) override { return S_OK; }
  HRESULT DragLeave() override { return S_OK; }
  HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
};

TEST(DropRegistrationTest, OneTargetPerWindowHeldUntilRevoked) {
  const HWND window = reinterpret_cast<HWND>(0x1234), other = reinterpret_cast<HWND>(0x5678);
  auto* target = new Target;
  // The test's own reference. The registry's reference makes the count 2 below, and the refused
  // second registration adds none.
  target->AddRef();
  EXPECT_EQ(RegisterDragDrop(nullptr, target), DRAGDROP_E_INVALIDHWND);
  EXPECT_EQ(RegisterDragDrop(window, nullptr), E_INVALIDARG);
  EXPECT_EQ(RegisterDragDrop(window, target), S_OK);
  EXPECT_EQ(RegisterDragDrop(window, target), DRAGDROP_E_ALREADYREGISTERED);
  EXPECT_EQ(target->RefCount(), 2u);

  // RegisteredDropTarget adds a reference for the caller, which is given back at once.
  IDropTarget* found = RegisteredDropTarget(window);
  EXPECT_EQ(found, static_cast<IDropTarget*>(target));
  found->Release();
  EXPECT_EQ(RegisteredDropTarget(other), nullptr);

  EXPECT_EQ(RevokeDragDrop(other), DRAGDROP_E_NOTREGISTERED);
  EXPECT_EQ(RevokeDragDrop(window), S_OK);
  EXPECT_EQ(RevokeDragDrop(window), DRAGDROP_E_NOTREGISTERED);
  EXPECT_EQ(RegisteredDropTarget(window), nullptr);
  // Revoking gave back the registry's reference, so the test's Release is the last one.
  EXPECT_EQ(target->Release(), 0u);
}

}  // namespace
}  // namespace emberbox::platform
