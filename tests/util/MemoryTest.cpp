// tests/util/MemoryTest.cpp
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "util/Memory.h"

namespace {

// A fake control group file system under a fresh temporary folder.
struct FakeCgroups {
    std::string root;
    FakeCgroups() {
        root = ::testing::TempDir() + "cgroups_" + std::to_string(::getpid()) + "_XXXXXX";
        if (!mkdtemp(&root[0])) root.clear();
    }
    ~FakeCgroups() {
        if (!root.empty()) std::system(("rm -rf '" + root + "'").c_str());
    }
    void write(const std::string& path, const std::string& text) const {
        std::system(("mkdir -p '" + root + path.substr(0, path.find_last_of('/')) + "'").c_str());
        std::ofstream(root + path) << text;
    }
};

const size_t GB = size_t(1) << 30;

}  // namespace

// A job's limit is found at its own group or at an ancestor, whichever leaves less room; memory
// the kernel can reclaim (inactive files) does not count as used.
TEST(Memory, ControlGroupRoomIsTheLeastRoomOverTheGroupAndItsAncestors) {
    FakeCgroups v1;
    ASSERT_FALSE(v1.root.empty());
    v1.write("/memory/slurm/job_7/memory.limit_in_bytes", std::to_string(8 * GB));
    v1.write("/memory/slurm/job_7/memory.usage_in_bytes", std::to_string(3 * GB));
    v1.write("/memory/slurm/job_7/memory.stat", "cache 7\ntotal_inactive_file " +
                                                     std::to_string(GB) + "\n");
    v1.write("/memory/slurm/memory.limit_in_bytes", "9223372036854771712\n");
    v1.write("/memory/slurm/memory.usage_in_bytes", std::to_string(50 * GB));
    const std::string self = "5:cpuacct,cpu:/slurm/job_7\n4:memory:/slurm/job_7\n0::/\n";
    EXPECT_EQ(controlGroupRoom(v1.root, self), 6 * GB);
    // A tighter limit above the job's group.
    v1.write("/memory/memory.limit_in_bytes", std::to_string(60 * GB));
    v1.write("/memory/memory.usage_in_bytes", std::to_string(58 * GB));
    EXPECT_EQ(controlGroupRoom(v1.root, self), 2 * GB);
    // Usage above the limit leaves no room.
    v1.write("/memory/memory.usage_in_bytes", std::to_string(61 * GB));
    EXPECT_EQ(controlGroupRoom(v1.root, self), 0u);

    FakeCgroups v2;
    ASSERT_FALSE(v2.root.empty());
    v2.write("/cgroup.controllers", "cpu memory\n");
    v2.write("/user.slice/job/memory.max", std::to_string(4 * GB));
    v2.write("/user.slice/job/memory.current", std::to_string(GB));
    v2.write("/user.slice/job/memory.stat", "anon 5\ninactive_file " + std::to_string(GB) + "\n");
    v2.write("/user.slice/memory.max", "max\n");
    v2.write("/user.slice/memory.current", std::to_string(GB));
    EXPECT_EQ(controlGroupRoom(v2.root, "0::/user.slice/job\n"), 4 * GB);
    // The unified hierarchy beside version 1 ones.
    FakeCgroups hybrid;
    ASSERT_FALSE(hybrid.root.empty());
    hybrid.write("/unified/job/memory.max", std::to_string(2 * GB));
    hybrid.write("/unified/job/memory.current", std::to_string(GB));
    EXPECT_EQ(controlGroupRoom(hybrid.root, "1:name=systemd:/\n0::/job\n"), GB);
}

TEST(Memory, NoLimitWhereNoneIsSetOrReadable) {
    FakeCgroups none;
    ASSERT_FALSE(none.root.empty());
    none.write("/cgroup.controllers", "cpu memory\n");
    none.write("/job/memory.max", "max\n");
    none.write("/job/memory.current", "12345\n");
    for (const char* self : {"0::/job\n", "0::/elsewhere\n", "", "garbage\n", "3:cpu:/job\n"})
        EXPECT_EQ(controlGroupRoom(none.root, self), SIZE_MAX) << self;
    // The real system: the memory this process may take is known, and not more than the room.
    EXPECT_GT(availableMemory(), 0u);
}
