// tests/app/ZentrikMainTest.cpp
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "app/ZentrikMain.h"
#include "util/TestArgv.h"

namespace {

// Every configuration field as text, so that a case can name the fields it is about and a
// whole configuration can be compared with another.
std::map<std::string, std::string> fields(const ZentrikMain& app) {
    std::map<std::string, std::string> f;
    auto put = [&f](const char* name, const auto& value) {
        std::ostringstream os;
        os << value;
        f[name] = os.str();
    };
    put("ambiguityMode", app.getAmbiguityMode());
    put("annotateFileName", app.getAnnotateFileName());
    put("annotateOutFileName", app.getAnnotateOutFileName());
    put("maf2FileName", app.getMaf2FileName());
    put("assemblyPairFraction", app.getAssemblyPairFraction());
    put("basepairTypeMin", app.getBasepairTypeMin());
    put("bedFileName", app.getBedFileName());
    put("bedFileName1", app.getBedFileName1());
    put("bedFileName2", app.getBedFileName2());
    put("outFileName", app.getOutFileName());
    put("blockMin", app.getBlockMin());
    put("blockMax", app.getBlockMax());
    put("blockMin2", app.getBlockMin2());
    put("blockMax2", app.getBlockMax2());
    put("checkAntiNeighborMode", app.getCheckAntiNeighborMode());
    put("clusterFilterSizeMin", app.getClusterFilterSizeMin());
    put("clusterCutoff", app.getClusterCutoff());
    put("clusterFilterActive", app.getClusterFilterActive());
    put("collapseAssemblyName", app.getCollapseAssemblyName());
    put("complementMode", app.getComplementMode());
    put("corrDistMin", app.getCorrDistMin());
    put("densityInFileName", app.getDensityInFileName());
    put("densityOutFileName", app.getDensityOutFileName());
    put("eMax", app.getEMax());
    put("expandMax", app.getExpandMax());
    put("mafFileName", app.getMafFileName());
    put("multi", app.getMulti());
    put("noSelf", app.getNoSelf());
    put("oppositeMode", app.getOppositeMode());
    put("outIntervall", app.getOutIntervall());
    put("flankLength", app.getFlankLength());
    put("pruneAfter", app.getPruneAfter());
    put("pValueMode", app.getPValueMode());
    put("searchColumnMax", app.getSearchColumnMax());
    put("refAssembly", app.getRefAssembly());
    put("requiredAssemblies", app.getRequiredAssemblies());
    put("reverseMode", app.getReverseMode());
    put("sameChrom", app.getSameChrom());
    put("seqMin", app.getSeqMin());
    put("globalDensity", app.getGlobalDensity());
    put("stemLengthMin", app.getStemLengthMin());
    put("shuffleMode", app.getShuffleMode());
    put("shuffleParameter", app.getShuffleParameter());
    put("stemPMax", app.getStemPMax());
    put("strandMode", app.getStrandMode());
    put("strandMode2", app.getStrandMode2());
    put("tabooAssemblies", app.getTabooAssemblies());
    put("verbose", app.getVerbose());
    return f;
}

std::map<std::string, std::string> parsed(std::vector<std::string> words) {
    words.insert(words.begin(), {"quilven", "in.maf"});
    TestArgv args(words);
    std::ostringstream out;
    ZentrikMain app(args.argc(), args.argv(), out);
    app.parseCommandLine();
    return fields(app);
}

void parse(std::vector<std::string> words) { parsed(words); }

}  // namespace

TEST(ZentrikMain, WithoutOptionsEveryFieldHoldsItsDefault) {
    const std::map<std::string, std::string> defaults = {
        {"ambiguityMode", "1"}, {"annotateFileName", ""}, {"annotateOutFileName", ""},
        {"maf2FileName", ""}, {"assemblyPairFraction", "1"}, {"basepairTypeMin", "2"},
        {"bedFileName", ""}, {"bedFileName1", ""}, {"bedFileName2", ""},
        {"outFileName", "quilven_clusters.bed"}, {"blockMin", "0"}, {"blockMax", "0"},
        {"blockMin2", "0"}, {"blockMax2", "0"}, {"checkAntiNeighborMode", "2"},
        {"clusterFilterSizeMin", "2"}, {"clusterCutoff", "40"}, {"clusterFilterActive", "0"},
        {"collapseAssemblyName", ""}, {"complementMode", "1"}, {"corrDistMin", "3"},
        {"densityInFileName", ""}, {"densityOutFileName", ""}, {"eMax", "-1"},
        {"expandMax", "30"}, {"mafFileName", "in.maf"}, {"multi", "2"}, {"noSelf", "0"},
        {"oppositeMode", "0"}, {"outIntervall", "100000"}, {"flankLength", "0"},
        {"pruneAfter", "0"}, {"pValueMode", "0"}, {"searchColumnMax", "100000"},
        {"refAssembly", ""}, {"requiredAssemblies", ""}, {"reverseMode", "1"},
        {"sameChrom", "1"}, {"seqMin", "10"}, {"globalDensity", "0"}, {"stemLengthMin", "1"},
        {"shuffleMode", "0"}, {"shuffleParameter", "0.1"}, {"stemPMax", "1"},
        {"strandMode", "1"}, {"strandMode2", "1"}, {"tabooAssemblies", ""}, {"verbose", "1"},
    };
    EXPECT_EQ(parsed({}), defaults);
}

TEST(ZentrikMain, SetDefaultValuesRestoresTheConstructorState) {
    TestArgv fresh{"quilven"};
    TestArgv args{"quilven", "in.maf", "--opposite", "-a", "hg18", "--stem", "3", "-m", "0",
                  "--block-min", "5", "-f", "0.5", "-s", "4", "--ignore", "mm8"};
    std::ostringstream out;
    ZentrikMain reference(fresh.argc(), fresh.argv(), out);
    ZentrikMain app(args.argc(), args.argv(), out);
    app.parseCommandLine();
    app.setDefaultValues();
    EXPECT_EQ(fields(app), fields(reference));
}

TEST(ZentrikMain, EveryOptionReachesItsField) {
    using Fields = std::vector<std::pair<std::string, std::string> >;
    struct Case { std::vector<std::string> args; Fields expected; } cases[] = {
        {{"-a", "hg18"}, {{"refAssembly", "hg18"}}},
        {{"-ahg18"}, {{"refAssembly", "hg18"}}},
        {{"-a", "_"}, {{"refAssembly", ""}}},
        {{"--ambiguity", "3"}, {{"ambiguityMode", "3"}}},
        {{"--annotate", "p.bed", "--annotate-out", "c.bed"},
         {{"annotateFileName", "p.bed"}, {"annotateOutFileName", "c.bed"}}},
        {{"--anti", "0"}, {{"checkAntiNeighborMode", "0"}}},
        {{"-b", "f.bed"}, {{"bedFileName", "f.bed"}, {"bedFileName1", "f.bed"}, {"bedFileName2", "f.bed"}}},
        {{"--b1", "g.bed", "-b", "f.bed"}, {{"bedFileName1", "g.bed"}, {"bedFileName2", "f.bed"}}},
        {{"--b2", "h.bed"}, {{"bedFileName", ""}, {"bedFileName1", ""}, {"bedFileName2", "h.bed"}}},
        {{"--basepairs", "3"}, {{"basepairTypeMin", "3"}}},
        {{"--block-min", "0"}, {{"blockMin", "0"}}},
        {{"--block-min", "1"}, {{"blockMin", "0"}}},
        {{"--block-min", "5", "--block-max", "7"}, {{"blockMin", "4"}, {"blockMax", "7"}}},
        {{"--block-min2", "5", "--block-max2", "9"}, {{"blockMin2", "4"}, {"blockMax2", "9"}}},
        {{"-c", "mm8"}, {{"collapseAssemblyName", "mm8"}}},
        {{"-cluster"}, {{"collapseAssemblyName", "luster"}, {"clusterCutoff", "40"}}},
        {{"--cluster", "1"}, {{"clusterCutoff", "1"}}},
        {{"--cluster", "25.5"}, {{"clusterCutoff", "25.5"}}},
        {{"--cluster-filter-on"}, {{"clusterFilterActive", "1"}}},
        {{"--cluster-filter-off", "--cluster-filter-on"}, {{"clusterFilterActive", "0"}}},
        {{"--cluster-min", "3"}, {{"clusterFilterSizeMin", "3"}}},
        {{"-d5"}, {{"corrDistMin", "5"}}},
        {{"--density", "0.5"}, {{"globalDensity", "0.5"}}},
        {{"--dif", "in.dens", "--dof", "out.dens"},
         {{"densityInFileName", "in.dens"}, {"densityOutFileName", "out.dens"}}},
        {{"-e", "b.maf"}, {{"maf2FileName", "b.maf"}, {"sameChrom", "0"}}},
        {{"--same-chrom", "-e", "b.maf"}, {{"sameChrom", "1"}}},
        {{"--same-chrom"}, {{"sameChrom", "1"}, {"maf2FileName", ""}}},
        {{"--emax", "0.5", "--expand-max", "10"}, {{"eMax", "0.5"}, {"expandMax", "10"}}},
        {{"-f", "1"}, {{"assemblyPairFraction", "1"}}},
        {{"-f", "0.001"}, {{"assemblyPairFraction", "0.001"}}},
        {{"-i", "500"}, {{"outIntervall", "500"}}},
        {{"--ignore", "hg18"}, {{"tabooAssemblies", "hg18"}}},
        {{"--taboo", "mm9", "--ignore", "hg18"}, {{"tabooAssemblies", "mm9"}}},
        {{"-m", "5"}, {{"complementMode", "1"}}},
        {{"-m", "0"}, {{"complementMode", "0"}}},
        {{"--multi", "0"}, {{"multi", "0"}}},
        {{"--noself"}, {{"noSelf", "1"}}},
        {{"--noself", "yes"}, {{"noSelf", "0"}}},
        {{"-o", "r.bed"}, {{"outFileName", "r.bed"}}},
        {{"-p"}, {{"pValueMode", "1"}}},
        {{"--pad", "200", "--prune", "5"}, {{"flankLength", "200"}, {"pruneAfter", "5"}}},
        {{"--require", "hg18,mm8"}, {{"requiredAssemblies", "hg18,mm8"}}},
        {{"-r", "0"}, {{"reverseMode", "0"}}},
        {{"-s", "-2"}, {{"seqMin", "-2"}}},
        {{"--stem", "2", "--stem-p", "0.5"}, {{"stemLengthMin", "2"}, {"stemPMax", "0.5"}}},
        {{"--search-max", "10", "--shuffle", "7"}, {{"searchColumnMax", "10"}, {"shuffleMode", "7"}}},
        {{"--strand", "-1"}, {{"strandMode", "-1"}, {"strandMode2", "-1"}}},
        {{"--strand2", "1", "--strand", "-1"}, {{"strandMode", "-1"}, {"strandMode2", "1"}}},
        {{"-v", "0"}, {{"verbose", "0"}}},
        {{"--opposite"},
         {{"oppositeMode", "1"}, {"maf2FileName", "in.maf"}, {"noSelf", "1"}, {"strandMode", "1"},
          {"strandMode2", "-1"}, {"sameChrom", "1"}}},
        {{"--strand", "-1", "--strand2", "1", "--opposite"}, {{"strandMode", "1"}, {"strandMode2", "-1"}}},
        {{"--opposite", "-e", "b.maf"},
         {{"maf2FileName", "b.maf"}, {"noSelf", "0"}, {"sameChrom", "0"}, {"strandMode2", "-1"}}},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> f = parsed(c.args);
        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(f.at(name), value) << name << " after " << ::testing::PrintToString(c.args);
    }
}

TEST(ZentrikMain, ThreadOptionIsIgnored) {
    EXPECT_EQ(parsed({"-t", "8", "-a", "hg18"}), parsed({"-a", "hg18"}));
}

TEST(ZentrikMain, FileNameIsTakenAsItStands) {
    TestArgv args{"quilven", "-weird.maf", "-v", "2"};
    std::ostringstream out;
    ZentrikMain app(args.argc(), args.argv(), out);
    app.parseCommandLine();
    EXPECT_EQ(app.getMafFileName(), "-weird.maf");
    EXPECT_EQ(app.getVerbose(), 2);
}

TEST(ZentrikMain, UsageTextHasItsFortyTwoLines) {
    std::ostringstream os;
    ZentrikMain::writeUsageMessage(os);
    std::vector<std::string> lines;
    std::istringstream is(os.str());
    for (std::string line; std::getline(is, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 42u);
    EXPECT_EQ(lines[0], "Usage:");
    EXPECT_EQ(lines[1], "quilven filename [options]");
    EXPECT_EQ(lines[8], "--anti 0|1|2   : filter checking \"wrong\" diagonals not to be complemtary. "
                        "0: off (default); 2: most strict");
    EXPECT_EQ(lines[26], "-i INTERVALL   : User output in search step intervals of this size. ");
    EXPECT_EQ(lines[39].back(), ' ');
    EXPECT_EQ(lines[41], "-v 0|1|2|3|4   : set verbose level (0:silent, 1: default)");
    EXPECT_EQ(os.str().back(), '\n');
}

TEST(ZentrikMain, TokenizeToSetDropsEmptyAndRepeatedTokens) {
    EXPECT_EQ(ZentrikMain::tokenizeToSet("mm8,hg18,,mm8,", ","),
              (std::set<std::string>{"hg18", "mm8"}));
    EXPECT_EQ(ZentrikMain::tokenizeToSet("a b;c", " ;"), (std::set<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(ZentrikMain::tokenizeToSet("", ",").empty());
    EXPECT_TRUE(ZentrikMain::tokenizeToSet(",,", ",").empty());
}

TEST(ZentrikMainDeathTest, NoFileNameWritesUsageThenEnds) {
    TestArgv args{"quilven"};
    EXPECT_EXIT(
        {
            ZentrikMain app(args.argc(), args.argv(), std::cerr);  // usage visible to the matcher
            app.parseCommandLine();
        },
        ::testing::ExitedWithCode(1), "^Usage:\n([^\n]*\n){41}No filename specified!\n$");
}

TEST(ZentrikMainDeathTest, ValuesOutOfRangeEndTheRun) {
    const std::string fraction =
        "Assembly-pair-fraction \\(parameter -f\\) must be greater zero and smaller or equal one!";
    const std::string cluster = "Cluster cutoff \\(option --cluster\\) must be at least 1!";
    const std::string stem = "Minimum stem length \\(option --stem\\) must be at least 1!";
    struct Case { std::vector<std::string> args; std::string message; } cases[] = {
        {{"-f", "0"}, fraction},
        {{"-f", "1.5"}, fraction},
        {{"-f", "-0.5"}, fraction},
        {{"--cluster", "0.99"}, cluster},
        {{"--cluster", "-40"}, cluster},
        {{"--stem", "0"}, stem},
        {{"--stem", "-3"}, stem},
        {{"-m", "0.5"}, "Wrong format"},
        {{"--block-min", "-1"}, "Wrong format"},
        {{"-e"}, "You have chosen the option \"e\" but havn't specified the value!"},
        {{"--opposite", "--opposite"}, "too often the option \"-opposite\""},
        {{"-a", "hg18", "mm8"}, "too many input of the option \"a\""},
        {{"-cluster", "30"}, "too many input of the option \"c\""},  // -c with luster and 30
    };
    for (const Case& c : cases)
        EXPECT_EXIT(parse(c.args), ::testing::ExitedWithCode(1), c.message)
            << ::testing::PrintToString(c.args);
}
