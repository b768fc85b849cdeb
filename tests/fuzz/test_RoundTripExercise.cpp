// The round-trip target's checks hold on every packaged profile, every
// sample the generator writes and the whole regression corpus: any failure
// here is a fault in the engine (or a check that claims too much), found
// without fuzzing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "MalformedProfiles.h"
#include "RegressCorpus.h"
#include "RoundTripExercise.h"
#include "SyntheticSeeds.h"
#include "csICCLog.h"
#include "csICCProfile.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> profilesUnder(const std::string& folder) {
  std::vector<std::string> paths;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string ext = it->path().extension().string();
    if (it->is_regular_file(ec) && (ext == ".icc" || ext == ".icm" || ext == ".ICM"))
      paths.push_back(it->path().string());
  }
  return paths;
}

std::string roundTrip(const regress::Bytes& bytes) {
  const uint8_t empty = 0;
  const std::string failure =
      exercise::roundTripProfileBytes(bytes.empty() ? &empty : bytes.data(), bytes.size());
  clearLog();
  return failure;
}

TEST(RoundTripExercise, HoldsOnPackagedProfilesAndSamples) {
  std::vector<std::string> paths = profilesUnder("/usr/share/color/icc");
  const std::vector<std::string> samples = profilesUnder(GAMUTRY_SAMPLES_DIR);
  paths.insert(paths.end(), samples.begin(), samples.end());
  if (paths.empty()) GTEST_SKIP() << "no packaged profile installed";
  for (const std::string& path : paths) EXPECT_EQ(roundTrip(regress::readFile(path)), "") << path;
}

// The generated seeds are accepted (a refused seed would start fuzzing at
// the door), hold the checks, and are small.
TEST(RoundTripExercise, HoldsOnTheSyntheticSeeds) {
  const std::vector<regress::Bytes> seeds = seeds::syntheticProfiles();
  ASSERT_FALSE(seeds.empty());
  for (size_t k = 0; k < seeds.size(); ++k) {
    csICCProfile profile;
    EXPECT_EQ(profile.setProfile(seeds[k].data(), seeds[k].size()), 0) << "seed " << k;
    EXPECT_LE(seeds[k].size(), 16u * 1024) << "seed " << k;
    EXPECT_EQ(roundTrip(seeds[k]), "") << "seed " << k;
  }
}

TEST(RoundTripExercise, HoldsOnTheRegressionCorpus) {
  for (const regress::Case& c : regress::malformedCases())
    EXPECT_EQ(roundTrip(c.bytes), "") << c.name;
  for (const regress::Finding& f : regress::findings(GAMUTRY_REGRESS_FINDINGS)) {
    if (f.isTag) continue;
    EXPECT_EQ(roundTrip(regress::readFile(f.file)), "") << f.file;
  }
}

}  // namespace
