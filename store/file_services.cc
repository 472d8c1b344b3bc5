#include "store/file_services.h"

#include "platform/file_attributes.h"
#include "platform/file_time.h"
#include "platform/find_file.h"

namespace emberbox::store {

bool IsExistingFile(LPCSTR path) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(path, &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  FILETIME local;
  WORD date, time;
  return FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) &&
         FileTimeToDosDateTime(&local, &date, &time);
}

}  // namespace emberbox::store
