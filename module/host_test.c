/* A host program in C: loads Emberbox.so with dlopen, finds its exports with dlsym and calls them on a
   temporary machine, as the host suite does.   module_host_test PATH/TO/Emberbox.so */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "module/emberbox.h"

static int failures = 0;
#define CHECK(condition)                                              \
  do {                                                                \
    if (!(condition)) {                                               \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                     \
    }                                                                 \
  } while (0)

static int exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  char root[] = "/tmp/emberbox-host-XXXXXX";
  if (!mkdtemp(root)) return 2;
  char home[256], drive[256], drives[300], file[300], stored[300], index[300];
  snprintf(home, sizeof home, "%s/home", root);
  snprintf(drive, sizeof drive, "%s/c", root);
  mkdir(home, 0755);
  mkdir(drive, 0755);
  snprintf(drives, sizeof drives, "C: %s fixed", drive);
  setenv("EMBERBOX_HOME", home, 1);
  setenv("EMBERBOX_DRIVES", drives, 1);
  snprintf(file, sizeof file, "%s/report.doc", drive);
  FILE* f = fopen(file, "w");
  fputs("report", f);
  fclose(f);

  void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  ExtPreparateDataFunction send = (ExtPreparateDataFunction)dlsym(module, "ExtPreparateData");
  ShredAllItemsFunction shred_all = (ShredAllItemsFunction)dlsym(module, "ShredAllItems");
  UpdateIconFunction update_icon = (UpdateIconFunction)dlsym(module, "UpdateIcon");
  ShowEmberboxPropsFunction show_props = (ShowEmberboxPropsFunction)dlsym(module, "ShowEmberboxProps");
  CHECK(send && shred_all && update_icon && show_props);
  /* This host shows no windows: the options window is cancelled at once. */
  if (show_props) CHECK(show_props(NULL) == 2);
  if (send && shred_all && update_icon) {
    char buffer[260] = "C:\\report.doc";  /* the rest is NULs: the list's end */
    CHECK(send(buffer, 0, 1) == 0);
    CHECK(send(buffer, 1, 0x100) == 1);  /* only the low byte of refresh_icon counts */
    snprintf(stored, sizeof stored, "%s/EMBERIZE/C1.doc", drive);
    snprintf(index, sizeof index, "%s/EMBERIZE/info.shr", drive);
    CHECK(!exists(file) && exists(stored));
    char pairs[200] = {0};
    f = fopen(index, "rb");
    if (f) {
      size_t n = fread(pairs, 1, sizeof pairs - 1, f);
      pairs[n] = 0;
      fclose(f);
    }
    CHECK(strcmp(pairs, "C:\\report.doc\r\nC:\\EMBERIZE\\C1.doc\r\n") == 0);
    update_icon();
    /* This host shows no windows: the shred question gets its default answer, No. */
    EmberboxShredOptions options = {1, 1, 0, 0};
    CHECK(shred_all(&options) == 1);
    CHECK(shred_all(NULL) == 1);
    CHECK(exists(stored));
  }
  dlclose(module);
  char command[400];
  snprintf(command, sizeof command, "rm -rf '%s'", root);
  if (system(command) != 0) ++failures;
  return failures ? 1 : 0;
}
