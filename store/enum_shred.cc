/*
 * Implements the bin enumerator. Create gets the shell's task allocator. The constructor reads the
 * bin folders once and keeps only the two paths of each listed pair. Each Next builds one full
 * record inside a fresh ID. Skip and Reset move the position, and Reset also rereads the folders.
 * Clone is refused.
 */
#include "store/enum_shred.h"

#include "platform/com/task_allocator.h"

namespace emberbox::store {

TEnumShred* TEnumShred::Create() {
  IMalloc* allocator = nullptr;
  // The allocator reference is held for the enumerator's life and released in the destructor. No
  // enumerator exists without one.
  if (FAILED(SHGetMalloc(&allocator)) || !allocator) return nullptr;
  // With nothrow, an allocation failure also yields null instead of throwing into a COM caller.
  return new (std::nothrow) TEnumShred(allocator);
}

TEnumShred::TEnumShred(IMalloc* allocator) : allocator_(allocator), entries_(std::make_unique<BinFolderEntries>()) {
  BinListing listing;
  // The pairs are listed against the same folder read that later fills each record.
  ListBinPairs(&listing, entries_->Lookup());
  items_.reserve(listing.pairs.size());
  for (const BinPairView& pair : listing.pairs) {
    items_.push_back({std::string(pair.original_path), std::string(pair.stored_path)});
  }
}

TEnumShred::~TEnumShred() { allocator_->Release(); }

HRESULT TEnumShred::Next(ULONG, LPITEMIDLIST* rgelt, ULONG* fetched) {
  return platform::ComCall([&]() -> HRESULT {
    if (fetched) *fetched = 0;
    // `fetched` is zeroed first, so every failure reports 0. The end test comes before the pointer
    // test, so at the end S_FALSE is returned even for a null `rgelt`.
    if (static_cast<size_t>(position_) >= items_.size()) return S_FALSE;
    if (!rgelt) return E_POINTER;
    // The ID is allocated before the position moves. If Alloc fails, the next call hands out the
    // same item.
    void* id = allocator_->Alloc(kBinItemIdSize);
    if (!id) return E_OUTOFMEMORY;
    TShredItem record;
    MakeShredItem(items_[static_cast<size_t>(position_)], &record);
    FillShredItem(&record, *entries_);
    WriteBinItemId(id, record);
    rgelt[0] = static_cast<LPITEMIDLIST>(id);
    if (fetched) *fetched = 1;
    ++position_;
    return S_OK;
  });
}

HRESULT TEnumShred::Skip(ULONG celt) {
  // The sum is taken in 64 bits so a huge `celt` cannot wrap. With 3 items at position 2, Skip(1)
  // gives 3 == size and S_OK. Skip(5) gives target 7, which clamps the position to 3 and returns
  // S_FALSE.
  std::uint64_t target = static_cast<std::uint64_t>(position_) + celt;
  if (target <= items_.size()) {
    position_ = static_cast<std::int32_t>(target);
    return S_OK;
  }
  position_ = static_cast<std::int32_t>(items_.size());
  return S_FALSE;
}

HRESULT TEnumShred::Reset() {
  position_ = 0;
  // The items are handed out again as they are now: what vanished since shows as missing.
  entries_ = std::make_unique<BinFolderEntries>();
  return S_OK;
}

HRESULT TEnumShred::Clone(IEnumIDList** enumerator) {
  // The out pointer is cleared even though nothing is implemented.
  if (enumerator) *enumerator = nullptr;
  return E_NOTIMPL;
}

}  // namespace emberbox::store
