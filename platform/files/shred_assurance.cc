#include "platform/files/shred_assurance.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/base/last_error.h"
#include "platform/files/paths.h"

namespace emberbox::platform {

namespace {

// statfs magic numbers (linux/magic.h and the file systems' own headers).
constexpr std::uint64_t kBtrfsMagic = 0x9123683E;
constexpr std::uint64_t kZfsMagic = 0x2FC12FC1;
constexpr std::uint64_t kBcachefsMagic = 0xCA451A4E;
constexpr std::uint64_t kF2fsMagic = 0xF2F52010;
constexpr std::uint64_t kNilfsMagic = 0x3434;
constexpr std::uint64_t kOverlayMagic = 0x794C7630;
constexpr std::uint64_t kExtMagic = 0xEF53;
constexpr std::uint64_t kFuseMagic = 0x65735546;
constexpr std::uint64_t kTmpfsMagic = 0x01021994;
constexpr std::uint64_t kRamfsMagic = 0x858458F6;
// The file systems known to write a file's new bytes over its old ones. Those with a block device
// are only as good as that device; tmpfs and ramfs keep their pages in memory.
constexpr std::uint64_t kInPlaceMagics[] = {
    kExtMagic,    // ext2, ext3, ext4 (data=journal is judged apart)
    0x58465342,   // XFS
    0x3153464A,   // JFS
    0x4D44,       // FAT (msdos, vfat)
    0x2011BAB0,   // exFAT
    0x52654973,   // ReiserFS
    kTmpfsMagic,
    kRamfsMagic,
};
constexpr std::uint64_t kNetworkMagics[] = {
    0x6969,      // NFS
    0x517B,      // SMB
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x73757245,  // Coda
    0x5346414F,  // AFS
    0x6B414653,  // kAFS
    0x00C36400,  // Ceph
    0x01021997,  // 9P
    0x564C,      // NCP
};
// Names of network file systems as mountinfo gives them, for those statfs does not tell apart.
constexpr std::string_view kNetworkTypes[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ceph", "9p",
                                              "afs", "glusterfs", "lustre", "gpfs", "ocfs2"};

bool Contains(const auto& list, const auto& value) {
  for (const auto& entry : list) {
    if (entry == value) return true;
  }
  return false;
}

// True when `test` holds for some device of the chain.
template <typename Test>
bool AnyDevice(const BlockDeviceFacts& device, const Test& test) {
  if (test(device)) return true;
  for (const BlockDeviceFacts& below : device.below) {
    if (AnyDevice(below, test)) return true;
  }
  return false;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Words in a disk's vendor or model that name a hypervisor or a cloud's virtual disk ("QEMU HARDDISK",
// "VBOX HARDDISK", "Msft Virtual Disk", "VMware Virtual disk", "Google PersistentDisk", "Amazon
// Elastic Block Store"). 0x1af4 is the PCI vendor of virtio, which sysfs gives as a virtio disk's vendor.
constexpr std::string_view kHypervisorWords[] = {
    "qemu",   "vbox",  "virtualbox", "virtual", "vmware", "msft",       "hyper-v",   "xen",  "kvm",
    "bhyve",  "parallels", "virtio", "red hat", "google", "amazon elastic", "blockvolume", "0x1af4"};

bool IsVirtualDevice(const BlockDeviceFacts& device) {
  if (device.name.starts_with("vd") || device.name.starts_with("xvd")) return true;
  if (device.sys_path.find("/virtio") != std::string::npos) return true;  // virtio-blk and virtio-scsi
  const std::string identity = Lower(device.vendor + " " + device.model);
  for (std::string_view word : kHypervisorWords) {
    if (identity.find(word) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

const char* ShredRiskText(ShredRisk risk) {
  switch (risk) {
    case kShredRiskCopyOnWrite:
      return "the file system copies on write (btrfs, ZFS): new bytes go to new blocks and the old ones stay "
             "until they are reused";
    case kShredRiskLogStructured:
      return "the file system is log-structured (F2FS, NILFS): every write goes to a new place";
    case kShredRiskLayered:
      return "the file lies in a layered file system (overlay): writing copies it to the upper layer and "
             "leaves the lower copy";
    case kShredRiskDataJournal:
      return "the file system journals file data (data=journal): old bytes may stay in the journal";
    case kShredRiskNetwork:
      return "the file lies on a network file system: the server decides where the bytes go";
    case kShredRiskFuse:
      return "the file lies on a FUSE file system: its program decides where the bytes go";
    case kShredRiskSolidState:
      return "the drive is solid-state: it writes to fresh flash cells and keeps the old ones until it "
             "erases them";
    case kShredRiskThinProvisioned:
      return "the device is thin-provisioned, virtual or backed by a file: it may place each write anew";
    case kShredRiskSharedExtents:
      return "the file shares blocks with another file or a snapshot (a reflink): those keep the old bytes";
    case kShredRiskInlineData:
      return "the file's data is kept inline with its metadata, which is written elsewhere";
    case kShredRiskUnallocated:
      return "the file system does not tell where part of the file lies";
    case kShredRiskEncoded:
      return "the file system compresses or encodes the file's data: new bytes are written elsewhere";
    case kShredRiskUnknownDrive:
      return "the file system could not be examined";
    case kShredRiskVirtualDisk:
      return "the disk is virtual: the host decides where its blocks go";
    case kShredRiskUnknownFileSystem:
      return "only ext2/3/4, XFS, JFS, FAT, exFAT, ReiserFS, tmpfs and ramfs are known to overwrite in place";
    case kShredRiskUnknownDevice:
      return "the device under the file system could not be examined";
    case kShredRiskNotJudged:
      return "the item could not be examined";
  }
  return "unknown";
}

const char* ShredRiskName(ShredRisk risk) {
  switch (risk) {
    case kShredRiskCopyOnWrite: return "copy-on-write";
    case kShredRiskLogStructured: return "log-structured";
    case kShredRiskLayered: return "layered";
    case kShredRiskDataJournal: return "data-journal";
    case kShredRiskNetwork: return "network";
    case kShredRiskFuse: return "fuse";
    case kShredRiskSolidState: return "solid-state";
    case kShredRiskThinProvisioned: return "thin-provisioned";
    case kShredRiskSharedExtents: return "shared-extents";
    case kShredRiskInlineData: return "inline-data";
    case kShredRiskUnallocated: return "unallocated";
    case kShredRiskEncoded: return "encoded";
    case kShredRiskUnknownDrive: return "unknown-drive";
    case kShredRiskVirtualDisk: return "virtual-disk";
    case kShredRiskUnknownFileSystem: return "unknown-file-system";
    case kShredRiskUnknownDevice: return "unknown-device";
    case kShredRiskNotJudged: return "not-judged";
  }
  return "unknown";
}

std::optional<std::string> MountOption(std::string_view options, std::string_view key) {
  while (!options.empty()) {
    const size_t comma = options.find(',');
    std::string_view option = options.substr(0, comma);
    options = comma == std::string_view::npos ? std::string_view() : options.substr(comma + 1);
    const size_t equals = option.find('=');
    if (option.substr(0, equals) != key) continue;
    return equals == std::string_view::npos ? std::string() : std::string(option.substr(equals + 1));
  }
  return std::nullopt;
}

bool IsVirtualDisk(const BlockDeviceFacts& device) { return AnyDevice(device, IsVirtualDevice); }

ShredRisks JudgeDevice(const BlockDeviceFacts& device) {
  ShredRisks risks = 0;
  const bool virtual_disk = IsVirtualDisk(device);
  // A virtual disk is never guaranteed, whatever it says of itself: the host decides where its blocks go.
  if (virtual_disk) risks |= kShredRiskVirtualDisk;
  if (AnyDevice(device, [](const BlockDeviceFacts& d) { return d.rotational && *d.rotational == 0; })) {
    risks |= kShredRiskSolidState;
  } else if (!virtual_disk &&
             (AnyDevice(device, [](const BlockDeviceFacts& d) { return d.name.starts_with("loop"); }) ||
              (device.rotational.value_or(1) != 0 && device.discard_max_bytes > 0))) {
    // A spinning disk has no use for discards: a device that takes them while it says it spins maps
    // its blocks as they are written (a thin pool, a file behind a loop device).
    risks |= kShredRiskThinProvisioned;
  }
  return risks;
}

std::string FileSystemName(const DriveFacts& drive) {
  if (!drive.fs_type.empty()) return drive.fs_type;
  char hex[24];
  std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(drive.fs_magic));
  return hex;
}

ShredRisks JudgeDrive(const DriveFacts& drive) {
  if (!drive.known) return kShredRiskUnknownDrive;
  ShredRisks risks = 0;
  const std::uint64_t magic = drive.fs_magic;
  if (magic == kBtrfsMagic || magic == kZfsMagic || magic == kBcachefsMagic) risks |= kShredRiskCopyOnWrite;
  if (magic == kF2fsMagic || magic == kNilfsMagic) risks |= kShredRiskLogStructured;
  if (magic == kOverlayMagic) risks |= kShredRiskLayered;
  if (Contains(kNetworkMagics, magic) || Contains(kNetworkTypes, std::string_view(drive.fs_type))) {
    risks |= kShredRiskNetwork;
  }
  if (magic == kFuseMagic || drive.fs_type == "fuse" || drive.fs_type.starts_with("fuse.") ||
      drive.fs_type == "fuseblk") {
    risks |= kShredRiskFuse;
  }
  if (magic == kExtMagic) {
    const std::optional<std::string> data = MountOption(drive.super_options, "data");
    if (data && *data == "journal") risks |= kShredRiskDataJournal;
  }
  // Whatever is not known to write in place is not guaranteed: stacked and shared file systems
  // (ecryptfs, aufs, vboxsf, virtiofs) and every one this list has not met.
  const bool in_place = Contains(kInPlaceMagics, magic);
  if (!in_place && !risks) risks |= kShredRiskUnknownFileSystem;
  if (drive.device) {
    risks |= JudgeDevice(*drive.device);
  } else if (in_place && magic != kTmpfsMagic && magic != kRamfsMagic) {
    risks |= kShredRiskUnknownDevice;
  }
  return risks;
}

ShredRisks JudgeFile(const FileFacts& file) {
  ShredRisks risks = file.journalled ? ShredRisks{kShredRiskDataJournal} : 0;
  if (!file.extents_known) return risks;
  for (std::uint32_t flags : file.extent_flags) {
    if (flags & FIEMAP_EXTENT_SHARED) risks |= kShredRiskSharedExtents;
    if (flags & (FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_DATA_TAIL)) risks |= kShredRiskInlineData;
    // A delayed allocation is also "unknown", and its bytes have not reached the disk: the first pass
    // replaces them in memory. Only a place the file system will not tell for another cause counts.
    if ((flags & FIEMAP_EXTENT_UNKNOWN) && !(flags & FIEMAP_EXTENT_DELALLOC)) risks |= kShredRiskUnallocated;
    if (flags & FIEMAP_EXTENT_ENCODED) risks |= kShredRiskEncoded;
  }
  return risks;
}

bool DeviceAcceptsDiscards(const DriveFacts& drive) {
  return drive.known && drive.device && drive.device->discard_max_bytes > 0;
}

bool FileSystemPassesDiscards(const DriveFacts& drive) {
  if (!drive.known) return false;
  for (const std::string* options : {&drive.super_options, &drive.mount_options}) {
    std::optional<std::string> discard = MountOption(*options, "discard");
    if (discard && *discard != "none") return true;
  }
  return false;
}

namespace {

// A mountinfo field with its octal escapes ("\040" for a blank) undone.
std::string Unescaped(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    size_t end = line.find(' ', i);
    if (end == std::string_view::npos) end = line.size();
    if (end > i) fields.push_back(line.substr(i, end - i));
    i = end;
  }
  return fields;
}

}  // namespace

bool ParseMountInfo(std::string_view mountinfo, std::optional<std::uint64_t> mount_id, unsigned major,
                    unsigned minor, DriveFacts* drive, std::string* source) {
  const std::string device = std::to_string(major) + ":" + std::to_string(minor);
  const std::string id = mount_id ? std::to_string(*mount_id) : std::string();
  bool found = false;
  while (!mountinfo.empty()) {
    const size_t newline = mountinfo.find('\n');
    const std::string_view line = mountinfo.substr(0, newline);
    mountinfo = newline == std::string_view::npos ? std::string_view() : mountinfo.substr(newline + 1);
    // id parent MAJ:MIN root mount-point options [optional...] - type source super-options
    const std::vector<std::string_view> fields = Fields(line);
    size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    if (dash + 2 >= fields.size()) continue;
    if (mount_id ? fields[0] != id : fields[2] != device) continue;
    drive->mount_options = std::string(fields[5]);
    drive->fs_type = std::string(fields[dash + 1]);
    if (source) *source = Unescaped(fields[dash + 2]);
    drive->super_options = dash + 3 < fields.size() ? std::string(fields[dash + 3]) : std::string();
    found = true;  // by device, the last one wins: it is the mount on top
  }
  return found;
}

namespace {

std::optional<std::string> ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  return line;
}

std::string ReadTrimmed(const std::string& path) {
  std::string line = ReadLine(path).value_or("");
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

std::optional<BlockDeviceFacts> ReadSysDevice(std::string dir, int depth) {
  char resolved[PATH_MAX];
  if (!realpath(dir.c_str(), resolved)) return std::nullopt;
  dir = resolved;
  // A partition keeps its queue with its disk, one folder up.
  if (access((dir + "/partition").c_str(), F_OK) == 0) dir = dir.substr(0, dir.rfind('/'));
  BlockDeviceFacts device;
  device.name = dir.substr(dir.rfind('/') + 1);
  device.sys_path = dir;
  device.vendor = ReadTrimmed(dir + "/device/vendor");
  device.model = ReadTrimmed(dir + "/device/model");
  if (std::optional<std::string> rotational = ReadLine(dir + "/queue/rotational")) {
    device.rotational = std::atoi(rotational->c_str());
  }
  if (std::optional<std::string> discard = ReadLine(dir + "/queue/discard_max_bytes")) {
    device.discard_max_bytes = std::strtoull(discard->c_str(), nullptr, 10);
  }
  if (depth < 8) {
    if (DIR* slaves = opendir((dir + "/slaves").c_str())) {
      while (dirent* entry = readdir(slaves)) {
        if (entry->d_name[0] == '.') continue;
        if (auto below = ReadSysDevice(dir + "/slaves/" + entry->d_name, depth + 1)) {
          device.below.push_back(std::move(*below));
        }
      }
      closedir(slaves);
    }
  }
  return device;
}

// What a judgement measures for `host`: the path itself, or for a link the folder it lies in (statfs
// would follow the link to what it names, which may lie on another file system).
std::string MeasuredPath(const std::string& host) {
  struct stat st {};
  if (lstat(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return host;
  const size_t slash = host.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host.substr(0, slash);
}

// The mount id of the file's mount (statx), when the kernel tells it.
std::optional<std::uint64_t> MountId(const std::string& host) {
#ifdef STATX_MNT_ID
  struct statx sx {};
  if (statx(AT_FDCWD, host.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID)) {
    return sx.stx_mnt_id;
  }
#endif
  (void)host;
  return std::nullopt;
}

}  // namespace

std::optional<BlockDeviceFacts> ReadBlockDeviceFacts(unsigned major, unsigned minor, const std::string& sys) {
  return ReadSysDevice(sys + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor), 0);
}

void ReadHostDriveFacts(const std::string& link_or_file, DriveFacts* drive) {
  *drive = DriveFacts();
  const std::string host = MeasuredPath(link_or_file);
  struct statfs fs {};
  struct stat st {};
  if (statfs(host.c_str(), &fs) != 0 || stat(host.c_str(), &st) != 0) return;
  drive->known = true;
  drive->device_number = st.st_dev;
  drive->fs_magic = static_cast<std::uint64_t>(fs.f_type) & 0xFFFFFFFFu;
  std::ifstream in("/proc/self/mountinfo");
  std::stringstream text;
  text << in.rdbuf();
  const std::string mountinfo = text.str();
  std::string source;
  const unsigned major = ::major(st.st_dev), minor = ::minor(st.st_dev);
  // btrfs gives each subvolume a device number of its own, which mountinfo does not show: the mount
  // id finds the mount; the device number is the way on kernels that do not tell the id.
  const std::optional<std::uint64_t> id = MountId(host);
  if (!id || !ParseMountInfo(mountinfo, id, major, minor, drive, &source)) {
    ParseMountInfo(mountinfo, std::nullopt, major, minor, drive, &source);
  }
  drive->device = ReadBlockDeviceFacts(major, minor);
  // btrfs and others give their files an anonymous device number: the mount's source names the disk.
  struct stat device {};
  if (!drive->device && source.starts_with("/") && stat(source.c_str(), &device) == 0 && S_ISBLK(device.st_mode)) {
    drive->device = ReadBlockDeviceFacts(::major(device.st_rdev), ::minor(device.st_rdev));
  }
}

void ReadHostFileFacts(const std::string& host, FileFacts* file) {
  *file = FileFacts();
  const int fd = open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return;
  }
  int attributes = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &attributes) == 0 && (attributes & FS_JOURNAL_DATA_FL)) file->journalled = true;
  constexpr unsigned kBatch = 64;
  std::vector<char> buffer(sizeof(fiemap) + kBatch * sizeof(fiemap_extent));
  auto* map = reinterpret_cast<fiemap*>(buffer.data());
  std::uint64_t start = 0;
  for (;;) {
    std::fill(buffer.begin(), buffer.end(), 0);
    map->fm_start = start;
    map->fm_length = FIEMAP_MAX_OFFSET - start;
    map->fm_extent_count = kBatch;
    if (ioctl(fd, FS_IOC_FIEMAP, map) != 0) {
      close(fd);
      if (start == 0) return;  // not supported here: nothing is known of the extents
      file->extents_known = true;
      return;
    }
    file->extents_known = true;
    if (map->fm_mapped_extents == 0) break;
    bool last = false;
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
      const fiemap_extent& extent = map->fm_extents[i];
      file->extent_flags.push_back(extent.fe_flags);
      start = extent.fe_logical + extent.fe_length;
      last = last || (extent.fe_flags & FIEMAP_EXTENT_LAST);
    }
    if (last || map->fm_mapped_extents < kBatch) break;
  }
  close(fd);
}

void ShredAssessor::FillDrive(const Drive& drive, Judgement* out) {
  out->drive = drive.risks;
  out->accepts_discards = drive.accepts_discards;
  out->passes_discards = drive.passes_discards;
  out->drive_key = drive.key;
  out->file_system = drive.file_system;
}

bool ShredAssessor::JudgeKnownDrive(std::uint64_t device, Judgement* out) const {
  const auto it = drives_.find(device);
  if (it == drives_.end()) return false;
  *out = Judgement();
  FillDrive(it->second, out);
  return true;
}

bool ShredAssessor::Judge(const std::string& path, Judgement* out, Scope scope) {
  *out = Judgement();
  ResolvedPath resolved;
  if (DWORD error = ResolveWindowsPath(path, &resolved)) {
    SetLastError(error);
    return false;
  }
  if (resolved.missing != ERROR_SUCCESS) {
    SetLastError(resolved.missing);
    return false;
  }
  // What is measured is the entry itself, or for a link the folder that holds it: the entry's own
  // status came with its resolution.
  const struct stat& st = resolved.st;
  struct stat measured = st;
  if (S_ISLNK(st.st_mode) && stat(MeasuredPath(resolved.host).c_str(), &measured) != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  // Keyed by the device of what is measured: a link's is its folder's, never its target's.
  auto it = drives_.find(measured.st_dev);
  if (it == drives_.end()) {
    DriveFacts facts;
    ReadHostDriveFacts(resolved.host, &facts);
    Drive drive;
    drive.risks = JudgeDrive(facts);
    drive.accepts_discards = DeviceAcceptsDiscards(facts);
    drive.passes_discards = FileSystemPassesDiscards(facts);
    drive.key = std::to_string(::major(measured.st_dev)) + ":" + std::to_string(::minor(measured.st_dev));
    if (!facts.fs_type.empty()) drive.key += " " + facts.fs_type;
    if (facts.known) drive.file_system = FileSystemName(facts);
    it = drives_.emplace(measured.st_dev, std::move(drive)).first;
  }
  FillDrive(it->second, out);
  out->folder = resolved.is_root || S_ISDIR(st.st_mode);
  if (S_ISREG(st.st_mode) && scope == Scope::kDriveAndFile) {
    FileFacts facts;
    ReadHostFileFacts(resolved.host, &facts);
    out->file = JudgeFile(facts);
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

}  // namespace emberbox::platform
