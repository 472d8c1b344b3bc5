// TEnumShred: the enumerator of the bin's items, one bin item ID per listed item.
//
// The item list is a snapshot of the listed pairs taken when the enumerator is made; each Next makes
// the item's record, with its name, type, icon and size, right inside a new bin item ID from the task
// allocator, which the caller frees. Sizes and kinds come from one read of the bin folders, made with
// the enumerator and again at each Reset (bin_folder_entries.h), not from a lookup per item. (Keeping only the two paths per item until it is
// handed out holds a bin of 100,000 items in a tenth of the memory that 1048-byte records would take.)
// Next hands out one item per call whatever it is asked for. Used on one thread.
#pragma once

#include <memory>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/shell/shell_item_id.h"
#include "store/bin_folder_entries.h"
#include "store/bin_listing.h"
#include "store/shred_item.h"

namespace emberbox::store {

class TEnumShred : public platform::Implements<platform::TInterfacedObject, IEnumIDList> {
 public:
  // Makes an enumerator over the bin as it is now; null when the task allocator cannot be had.
  static TEnumShred* Create();

  HRESULT Next(ULONG celt, LPITEMIDLIST* rgelt, ULONG* fetched) override;
  HRESULT Skip(ULONG celt) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumIDList** enumerator) override;

  size_t Count() const { return items_.size(); }

 private:
  explicit TEnumShred(IMalloc* allocator);
  ~TEnumShred() override;

  std::int32_t position_ = 0;
  IMalloc* allocator_;
  // The bin folders as read when the enumerator was made or last Reset: each record comes from them.
  std::unique_ptr<BinFolderEntries> entries_;
  std::vector<BinPair> items_;
};

}  // namespace emberbox::store
