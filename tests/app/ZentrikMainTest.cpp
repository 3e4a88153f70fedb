// tests/app/ZentrikMainTest.cpp
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "align/MAFAlignment.h"
#include "app/ZentrikMain.h"
#include "regions/IntervallIntSet.h"
#include "search/HashCorrelationFinder3.h"
#include "util/InputFile.h"
#include "util/StringTools.h"
#include "util/TestArgv.h"

namespace {

// Every configuration field as text, so that a case can name the fields it is about and a
// whole configuration can be compared with another.
std::map<std::string, std::string> fields(const ZentrikMain& app) {
    // The map is keyed by getter name, so two configurations compare equal only if every listed
    // field has the same text. A field added to ZentrikMain escapes the comparisons until it is
    // listed here and among the defaults below.
    std::map<std::string, std::string> f;
    auto put = [&f](const char* name, const auto& value) {
        // A new stream per value keeps the default format, which gives floating-point values six
        // significant digits: 2147483647 held as a double reads 2.14748e+09. Values that differ
        // only beyond the sixth digit therefore look equal.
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
    put("resultsFilter", app.getResultsFilter());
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
    put("threadCount", app.getThreadCount());
    put("verbose", app.getVerbose());
    put("randomSeed", app.getRandomSeed());
    return f;
}

std::map<std::string, std::string> parsed(std::vector<std::string> words) {
    // Puts the program name and the alignment's name in front, so a case lists just what follows
    // the file name. The parser takes the first argument as the file name, whatever it looks like.
    words.insert(words.begin(), {"quilven", "in.maf"});
    TestArgv args(words);
    std::ostringstream out;
    ZentrikMain app(args.argc(), args.argv(), out);
    app.parseCommandLine();
    // The fields are copied out as text before app, args and out go out of scope, so the returned
    // map depends on none of them.
    return fields(app);
}

// Discards the fields, for the death tests that care about how parsing ends and not about what it
// stored.
void parse(std::vector<std::string> words) { parsed(words); }

}  // namespace

TEST(ZentrikMain, WithoutOptionsEveryFieldHoldsItsDefault) {
    // The whole map is compared, so a changed default fails here even if no other test mentions
    // the field. mafFileName is the one entry that comes from the arguments, through the in.maf
    // that parsed() adds.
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
        {"refAssembly", ""}, {"requiredAssemblies", ""}, {"resultsFilter", "progressive"},
        {"reverseMode", "1"},
        {"sameChrom", "1"}, {"seqMin", "10"}, {"globalDensity", "0"}, {"stemLengthMin", "1"},
        {"shuffleMode", "0"}, {"shuffleParameter", "0.1"}, {"stemPMax", "1"},
        {"strandMode", "1"}, {"strandMode2", "1"}, {"tabooAssemblies", ""}, {"threadCount", "1"},
        {"verbose", "1"},
        {"randomSeed", "-1"},
    };
    EXPECT_EQ(parsed({}), defaults);
}

TEST(ZentrikMain, SetDefaultValuesRestoresTheConstructorState) {
    // The reference has no file name and is never parsed, so it shows the state right after
    // construction. parseCommandLine() on these arguments would end the run.
    TestArgv fresh{"quilven"};
    // The options cover switches, texts, integers and fractions, and --opposite also sets several
    // fields indirectly. A field that setDefaultValues() left alone would differ from the
    // reference.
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
    // Each row names the fields it is about. Block minimums are given counting from 1 and stored
    // counting from 0, so 5 becomes 4, and both 0 and 1 become 0; maximums stay as given, so 5 to
    // 7 is stored as 4 and 7. Options that fill several fields give way to the specific ones in
    // either order: -b fills both filter names unless --b1 or --b2 is there, and --strand fills
    // strandMode2 unless --strand2 is there.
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
        {{"-o", "r.bed"}, {{"outFileName", "r.bed"}}},
        {{"-p"}, {{"pValueMode", "1"}}},
        {{"--pad", "200", "--prune", "5"}, {{"flankLength", "200"}, {"pruneAfter", "5"}}},
        {{"--results-filter", "exact"}, {{"resultsFilter", "exact"}}},
        {{"--require", "hg18,mm8"}, {{"requiredAssemblies", "hg18,mm8"}}},
        {{"-r", "0"}, {{"reverseMode", "0"}}},
        {{"-s", "4"}, {{"seqMin", "4"}}},
        {{"--stem", "2", "--stem-p", "0.5"}, {{"stemLengthMin", "2"}, {"stemPMax", "0.5"}}},
        {{"--search-max", "10", "--shuffle", "7"}, {{"searchColumnMax", "10"}, {"shuffleMode", "7"}}},
        {{"--strand", "-1"}, {{"strandMode", "-1"}, {"strandMode2", "-1"}}},
        {{"--strand2", "1", "--strand", "-1"}, {{"strandMode", "-1"}, {"strandMode2", "1"}}},
        {{"-v", "0"}, {{"verbose", "0"}}},
        {{"--seed", "0"}, {{"randomSeed", "0"}}},
        {{"--seed", "4294967295"}, {{"randomSeed", "4294967295"}}},
        {{"--opposite"},
         {{"oppositeMode", "1"}, {"maf2FileName", "in.maf"}, {"noSelf", "1"}, {"strandMode", "1"},
          {"strandMode2", "-1"}, {"sameChrom", "1"}}},
        {{"--strand", "-1", "--strand2", "1", "--opposite"}, {{"strandMode", "1"}, {"strandMode2", "-1"}}},
        {{"--opposite", "-e", "b.maf"},
         {{"maf2FileName", "b.maf"}, {"noSelf", "0"}, {"sameChrom", "0"}, {"strandMode2", "-1"}}},
    };
    for (const Case& c : cases) {
        // Each case is parsed by its own ZentrikMain, so nothing set by one row carries over to
        // the next.
        std::map<std::string, std::string> f = parsed(c.args);
        // at() throws for a name that fields() does not list, so a misspelt field name fails the
        // test instead of passing unnoticed.
        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(f.at(name), value) << name << " after " << ::testing::PrintToString(c.args);
    }
}

TEST(ZentrikMain, ThreadOptionSetsTheThreadCount) {
    EXPECT_EQ(parsed({"-t", "8", "-a", "hg18"}).at("threadCount"), "8");
    // The value may be attached to the letter. Since one thread is the default, the two
    // configurations must agree in every field.
    EXPECT_EQ(parsed({"-t1"}), parsed({}));
}

// The values at the edge of what each option accepts; one step further is refused (below).
TEST(ZentrikMain, ValuesJustInsideTheLimitsAreTaken) {
    using Fields = std::vector<std::pair<std::string, std::string> >;
    // The cluster cutoff 2147483647 is the largest int and is compared in its six-digit form. A
    // block maximum equal to the minimum is accepted: 5 to 5 is stored as 4 and 5, which is one
    // block when the minimum counts from 0 and the maximum is exclusive.
    struct Case { std::vector<std::string> args; Fields expected; } cases[] = {
        {{"--ambiguity", "1"}, {{"ambiguityMode", "1"}}},
        {{"--anti", "2"}, {{"checkAntiNeighborMode", "2"}}},
        {{"--block-min", "5", "--block-max", "5"}, {{"blockMin", "4"}, {"blockMax", "5"}}},
        {{"--block-min2", "2", "--block-max2", "2"}, {{"blockMin2", "1"}, {"blockMax2", "2"}}},
        {{"--block-min", "9"}, {{"blockMin", "8"}, {"blockMax", "0"}}},  // to the end
        {{"--cluster", "2147483647"}, {{"clusterCutoff", "2.14748e+09"}}},
        {{"--cluster", "1e9"}, {{"clusterCutoff", "1e+09"}}},
        {{"--cluster-min", "1"}, {{"clusterFilterSizeMin", "1"}}},
        {{"-d", "0"}, {{"corrDistMin", "0"}}},
        {{"--density", "-1"}, {{"globalDensity", "-1"}}},  // not positive: estimated
        {{"--emax", "-5"}, {{"eMax", "-5"}}},
        {{"--expand-max", "0"}, {{"expandMax", "0"}}},
        {{"-i", "0"}, {{"outIntervall", "0"}}},  // no progress lines
        {{"--multi", "0"}, {{"multi", "0"}}},
        {{"--pad", "0"}, {{"flankLength", "0"}}},
        {{"-s", "1"}, {{"seqMin", "1"}}},
        {{"--search-max", "0"}, {{"searchColumnMax", "0"}}},
        {{"--stem-p", "0"}, {{"stemPMax", "0"}}},
        {{"--strand", "0", "--strand2", "-1"}, {{"strandMode", "0"}, {"strandMode2", "-1"}}},
        {{"-v", "0"}, {{"verbose", "0"}}},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> f = parsed(c.args);
        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(f.at(name), value) << name << " after " << ::testing::PrintToString(c.args);
    }
}

// The usage text and the reads of the command line are two lists of the options: every option
// the usage text names, given as it shows, is one the tool reads.
TEST(ZentrikMainDeathTest, EveryOptionOfTheUsageTextIsRead) {
    // The options are taken from the text itself, so a line added to the usage text is tested
    // without a change here, apart from the count at the end.
    std::ostringstream os;
    ZentrikMain::writeUsageMessage(os);
    std::istringstream is(os.str());
    int options = 0;
    for (std::string line; std::getline(is, line);) {
        const std::vector<std::string> words = getTokens(line);
        // Passes over lines that describe no option, such as the heading, which has one word, and
        // the call line, which starts with the program name. The size is tested first because
        // words[0] does not exist for an empty line.
        if (words.size() < 2 || words[0][0] != '-') continue;
        if (words[0] == "--help" || words[0] == "--version") continue;  // answered before parsing
        // Counted after the exclusions, so --help and --version are not part of the total checked
        // below.
        ++options;
        // A switch keeps this single word; an option with a value gets a second one from the
        // choices below.
        std::vector<std::string> args{words[0]};
        // A value shown as choices (1|2|3, 1...n, progressive|exact) gives its first one, a name
        // such as FILENAME or NUMBER the value 1, which every option takes.
        const std::string& value = words[1];
        // Cuts at the first bar: 0|1|2 gives 0 and progressive|exact gives progressive. A colon as
        // the second word marks a switch, which gets no value, and 1...n gives its first digit.
        if (value.find('|') != std::string::npos)
            args.push_back(value.substr(0, value.find('|')));
        else if (value != ":")
            args.push_back(std::isdigit(value[0]) ? value.substr(0, 1) : "1");
        if (words[0] == "--tree") args.insert(args.end(), {"--bedpe", "2"});  // its only user
        // Parsing runs in a child process because a refused option ends the process with status 1.
        // If parse() returns, the exit(0) after it reports success, so status 0 means that the
        // option was read.
        EXPECT_EXIT({ parse(args); std::exit(0); }, ::testing::ExitedWithCode(0), "")
            << ::testing::PrintToString(args);
    }
    // Guards the loop itself: if the layout of the text changed so that no line was recognised,
    // the loop would check nothing and still pass. The number has to follow when an option is
    // added or removed.
    EXPECT_EQ(options, 44);
}

TEST(ZentrikMain, FileNameIsTakenAsItStands) {
    // The first argument starts with a dash and would otherwise read as -w with a value. The -v
    // after it shows that option parsing still begins at the second argument.
    TestArgv args{"quilven", "-weird.maf", "-v", "2"};
    std::ostringstream out;
    ZentrikMain app(args.argc(), args.argv(), out);
    app.parseCommandLine();
    EXPECT_EQ(app.getMafFileName(), "-weird.maf");
    EXPECT_EQ(app.getVerbose(), 2);
}

TEST(ZentrikMain, UsageTextHasItsFiftyLines) {
    std::ostringstream os;
    ZentrikMain::writeUsageMessage(os);
    std::vector<std::string> lines;
    std::istringstream is(os.str());
    for (std::string line; std::getline(is, line);) lines.push_back(line);
    // An assertion that ends the test, because the lines below index into the vector. The pattern
    // in NoFileNameWritesUsageThenEnds depends on the same number: the heading and 49 more lines.
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines[0], "Usage:");
    EXPECT_EQ(lines[1], "quilven filename [options]");
    EXPECT_EQ(lines[8], "--anti 0|1|2   : filter checking \"wrong\" diagonals not to be complemtary. "
                        "0: off; 2: most strict (default)");
    EXPECT_EQ(lines[28], "-i INTERVALL   : User output in search step intervals of this size. ");
    // The blank at the end of this line is part of the expected text, so trimming trailing blanks
    // in the usage text fails here.
    EXPECT_EQ(lines[44].back(), ' ');
    EXPECT_EQ(lines[47], "-v 0|1|2|3|4   : set verbose level (0:silent, 1: default)");
    // getline drops the line ends, so the final newline has to be checked on the whole text.
    EXPECT_EQ(os.str().back(), '\n');
}

TEST(ZentrikMain, HelpAndVersionAreAnsweredWhereverTheyStand) {
    std::ostringstream usage;
    ZentrikMain::writeUsageMessage(usage);
    // The macro is a string literal that the compiler joins with its neighbours, so the expected
    // version follows the build's setting.
    const std::string version = "quilven " QUILVEN_PROJECT_VERSION "\n";
    // An empty text means that nothing was asked for. The --helpful row shows that the whole word
    // has to match, and the -V row that the first request wins and the second adds nothing.
    struct Case { std::vector<std::string> words; std::string written; } cases[] = {
        {{"quilven", "--help"}, usage.str()},
        {{"quilven", "-h"}, usage.str()},
        {{"quilven", "in.maf", "-a", "hg18", "-h"}, usage.str()},
        {{"quilven", "--version"}, version},
        {{"quilven", "-V", "--help"}, version},  // the first one asked for
        {{"quilven", "in.maf", "-a", "hg18"}, ""},
        {{"quilven", "--helpful"}, ""},
        {{"quilven"}, ""},
    };
    for (const Case& c : cases) {
        TestArgv args(c.words);
        std::ostringstream os;
        // The return value says whether something was written, so it has to agree with whether the
        // expected text is empty.
        EXPECT_EQ(ZentrikMain::writeRequestedInformation(args.argc(), args.argv(), os),
                  !c.written.empty())
            << ::testing::PrintToString(c.words);
        EXPECT_EQ(os.str(), c.written) << ::testing::PrintToString(c.words);
    }
}

TEST(ZentrikMain, TokenizeToSetDropsEmptyAndRepeatedTokens) {
    // The set sorts and drops the second mm8; the doubled and the trailing comma would each give
    // an empty token, which is left out.
    EXPECT_EQ(ZentrikMain::tokenizeToSet("mm8,hg18,,mm8,", ","),
              (std::set<std::string>{"hg18", "mm8"}));
    // The second argument is a set of separator characters, not one separator string: the blank
    // and the semicolon each split the text.
    EXPECT_EQ(ZentrikMain::tokenizeToSet("a b;c", " ;"), (std::set<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(ZentrikMain::tokenizeToSet("", ",").empty());
    EXPECT_TRUE(ZentrikMain::tokenizeToSet(",,", ",").empty());
}

TEST(ZentrikMainDeathTest, NoFileNameWritesUsageThenEnds) {
    TestArgv args{"quilven"};
    // The death test matcher sees standard error, which is why the usage goes to std::cerr here.
    // The anchors demand that the usage comes first, with its heading and 49 lines, and that
    // nothing follows the message.
    EXPECT_EXIT(
        {
            ZentrikMain app(args.argc(), args.argv(), std::cerr);  // usage visible to the matcher
            app.parseCommandLine();
        },
        ::testing::ExitedWithCode(1), "^Usage:\n([^\n]*\n){49}No filename specified!\n$");
}

TEST(ZentrikMainDeathTest, ValuesOutOfRangeEndTheRun) {
    // The expected texts are regular expressions, so the parentheses that belong to the message
    // are escaped.
    const std::string fraction =
        "Assembly-pair-fraction \\(parameter -f\\) must be greater zero and smaller or equal one!";
    const std::string cluster = "Cluster cutoff \\(option --cluster\\) must be at least 1!";
    const std::string stem = "Minimum stem length \\(option --stem\\) must be at least 1!";
    // A message without anchors may match anywhere in the error output, so a distinctive piece is
    // enough where the full wording is covered by another row. Most values lie one step past a
    // limit accepted in ValuesJustInsideTheLimitsAreTaken, such as 2147483648 after 2147483647 or
    // --anti 3 after 2.
    struct Case { std::vector<std::string> args; std::string message; } cases[] = {
        {{"-f", "0"}, fraction},
        {{"-f", "1.5"}, fraction},
        {{"-f", "-0.5"}, fraction},
        {{"--cluster", "0.99"}, cluster},
        {{"--cluster", "-40"}, cluster},
        {{"--stem", "0"}, stem},
        {{"--stem", "-3"}, stem},
        {{"--cluster", "2147483648"}, "Cluster cutoff \\(option --cluster\\) must be at most 2147483647!"},
        {{"--cluster", "1e10"}, "must be at most 2147483647!"},
        {{"--ambiguity", "0"}, "Ambiguity mode \\(option --ambiguity\\) must be 1, 2 or 3!"},
        {{"--ambiguity", "4"}, "option --ambiguity"},
        {{"--anti", "-1"}, "Anti-neighbor mode \\(option --anti\\) must be 0, 1 or 2!"},
        {{"--anti", "3"}, "option --anti"},
        {{"--block-min", "5", "--block-max", "4"}, "option --block-max\\) must not lie before"},
        {{"--block-min2", "3", "--block-max2", "2"}, "option --block-max2\\) must not lie before"},
        {{"--cluster-min", "0"}, "Minimum cluster size \\(option --cluster-min\\) must be at least 1!"},
        {{"--results-filter", "Exact"}, "Results' filter \\(option --results-filter\\) must be progressive or exact!"},
        {{"-d", "-1"}, "Minimum distance \\(option -d\\) must not be negative!"},
        {{"--expand-max", "-1"}, "option --expand-max\\) must not be negative!"},
        {{"-i", "-1"}, "Output interval \\(option -i\\) must not be negative!"},
        {{"--multi", "-1"}, "Option --multi must not be negative!"},
        {{"--pad", "-1"}, "Flank length \\(option --pad\\) must not be negative!"},
        {{"-s", "0"}, "Minimum number of sequences \\(option -s\\) must be at least 1!"},
        {{"-s", "-2"}, "option -s\\) must be at least 1!"},
        {{"--stem-p", "-0.5"}, "option --stem-p\\) must not be negative!"},
        {{"--search-max", "-1"}, "option --search-max\\) must not be negative!"},
        {{"--strand", "2"}, "Strand \\(option --strand\\) must be 1, -1 or 0!"},
        {{"--strand2", "-2"}, "Strand \\(option --strand2\\) must be 1, -1 or 0!"},
        {{"-t", "0"}, "Number of threads \\(option -t\\) must be at least 1!"},
        {{"-v", "-1"}, "Verbose level \\(option -v\\) must not be negative!"},
        {{"--seed", "4294967296"}, "Seed \\(option --seed\\) must be at most 4294967295!"},
        {{"--seed", "-1"}, "Wrong format"},
        {{"--seed"}, "You have chosen the option \"-seed\" but havn't specified the value!"},
        {{"--emax", "nan"}, "\"nan\""},  // whichever reader refuses it names it
        {{"--density", "nan"}, "\"nan\""},
        {{"-m", "0.5"}, "Wrong format"},
        {{"--block-min", "-1"}, "Wrong format"},
        {{"-e"}, "You have chosen the option \"e\" but havn't specified the value!"},
        {{"--opposite", "--opposite"}, "too often the option \"-opposite\""},
        {{"-a", "hg18", "mm8"}, "too many input of the option \"a\""},
        {{"-cluster", "30"}, "too many input of the option \"c\""},  // -c with luster and 30
    };
    // Each case needs a child process of its own, since the refusal ends the process. Both the
    // status 1 and the message must match.
    for (const Case& c : cases)
        EXPECT_EXIT(parse(c.args), ::testing::ExitedWithCode(1), c.message)
            << ::testing::PrintToString(c.args);
}

// A typo once left the option's default in force and the run went on for hours.
TEST(ZentrikMainDeathTest, UnknownOptionsAndStrayArgumentsEndTheRun) {
    // With both anchors the line must be the whole error output, so the run has to stop at the
    // first problem without adding the usage text. -5 is reported as an argument and not as an
    // option, which keeps negative numbers usable as values, as in --strand -1.
    struct Case { std::vector<std::string> args; std::string message; } cases[] = {
        {{"--clustr", "30"}, "^Unknown option \"--clustr\"\n$"},
        {{"--search_max", "10"}, "^Unknown option \"--search_max\"\n$"},
        {{"-a", "hg18", "-noself"}, "^Unknown option \"-noself\"\n$"},  // -n is no option
        {{"--a", "hg18"}, "^Unknown option \"--a\"\n$"},
        {{"-pv"}, "^Unknown option \"-pv\"\n$"},  // -p takes no value
        {{"other.maf"}, "^Unexpected argument \"other.maf\"\n$"},  // a second file name
        {{"-5"}, "^Unexpected argument \"-5\"\n$"},
        {{"--noself", "yes"}, "^Unexpected argument \"yes\"\n$"},
        {{"-p", "x", "-a", "hg18"}, "^Unexpected argument \"x\"\n$"},
        {{"--cluster-filter-on", "1"}, "^Unexpected argument \"1\"\n$"},
        {{"--same-chrom", "x"}, "^Unexpected argument \"x\"\n$"},
        {{"-e", "b.maf", "--opposite", "c.maf"}, "^Unexpected argument \"c.maf\"\n$"},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(parse(c.args), ::testing::ExitedWithCode(1), c.message)
            << ::testing::PrintToString(c.args);
}

// ---- stem post-processing and the run ----

namespace {

// Reads MAF text with hg18 as reference into alignment (one or more rows per block suffice).
void readMaf(MAFAlignment& alignment, const std::string& text, int strand = 1) {
    alignment.setRefAssembly("hg18");
    // A minimum of one sequence keeps the blocks of the texts below, which have two rows each.
    alignment.setSeqMin(1);
    alignment.setStrandMode(strand);
    alignment.setVerbose(0);
    // read() comes last, after the reference, the minimum and the strand it works with have been
    // set.
    std::istringstream is(text);
    alignment.read(is);
}

// Reference hg18.chr1 positions 100 ... 119: ACGTACGTAA CCGGTTAACC; a second block at 200 ... 209.
const char* const FIRST_MAF =
    "##maf version=1\n"
    "a score=0\n"
    "s hg18.chr1 100 20 + 1000 ACGTACGTAACCGGTTAACC\n"
    "s mm8.chr2 5 20 + 900 ACGTACGTAACCGGTTAACC\n"
    "\n"
    "a score=0\n"
    "s hg18.chr1 200 10 + 1000 GGGGGTTTTT\n"
    "s mm8.chr2 55 10 + 900 GGGGGTTTTT\n";

// Same positions on another chromosome with other letters: what a second alignment reads.
const char* const SECOND_MAF =
    "##maf version=1\n"
    "a score=0\n"
    "s hg18.chr5 100 20 + 1000 TTTTTTTTTTGGGGGGGGGG\n"
    "s mm8.chr2 5 20 + 900 TTTTTTTTTTGGGGGGGGGG\n";

// Gives a named, modifiable vector from a short list, as the functions under test change the stems
// in place.
Vec<Stem> stems(std::initializer_list<Stem> list) { return Vec<Stem>(list.begin(), list.end()); }

}  // namespace

TEST(ZentrikMain, ReverseStemStartsAndStopsMirrorOntoTheForwardStrand) {
    // In the searched form the start runs up and the stop runs down: 10 pairs with 100 and 14 with
    // 96. On a length of 1000 a position p mirrors to 999 - p, so 14 becomes 985. The lowest
    // mirrored start belongs to the innermost pair, which is why the stop moves to 96 and then
    // runs up with it.
    Vec<Stem> s = stems({Stem(10, 100, 5)});
    ZentrikMain::reverseStemStarts(s, 1000);
    EXPECT_EQ(s[0].getStart(), 985);  // mirror of the first region's last base
    EXPECT_EQ(s[0].getStop(), 96);    // lowest base of the second region
    s = stems({Stem(10, 100, 5)});
    // Here the stop alone is mirrored: 100 becomes 1000 - 100 - 1 = 899 and 99 becomes 900. The
    // start keeps its value because 10 is still the first base of the outer pair.
    ZentrikMain::reverseStemStops(s, 1000);
    EXPECT_EQ(s[0].getStart(), 10);
    EXPECT_EQ(s[0].getStop(), 899);
    s = stems({Stem(10, 100, 5)});
    // The order matters, because the first call moves the stop from 100 to 96 and the second
    // mirrors that to 1000 - 96 - 1 = 903. Then 985 stands for 14 and 903 for its partner 96.
    // Mirroring the stop first would give 899, which the move by 4 would turn into 895, the
    // partner of no such pair.
    ZentrikMain::reverseStemStarts(s, 1000);
    ZentrikMain::reverseStemStops(s, 1000);  // both strands: the stop mirrored after the move
    EXPECT_EQ(s[0].getStart(), 985);
    EXPECT_EQ(s[0].getStop(), 903);
}

TEST(ZentrikMain, SearchedPositionsUndoTheMirroring) {
    // The cases cover neither strand, one of them and both, and one stop that was also moved by an
    // offset.
    struct Case { bool starts, stops; int offset; } cases[] = {
        {false, false, 0}, {true, false, 0}, {false, true, 0}, {true, true, 0}, {false, true, 700},
    };
    for (const Case& c : cases) {
        Vec<Stem> s = stems({Stem(10, 100, 5)});
        ZentrikMain::StemGeometry geometry;
        // Mirrors in the order starts, then stops, which toSearchedPositions() has to undo
        // backwards. With both strands the stop goes from 100 to 96 and then to 900 - 96 - 1 =
        // 803; on the way back 803 gives 96 and the length of 5 restores 100. The two lengths
        // differ so that exchanging them would show.
        if (c.starts) ZentrikMain::reverseStemStarts(s, 1000);
        if (c.stops) ZentrikMain::reverseStemStops(s, 900);
        // A length of 0 tells the geometry that this strand was not mirrored, so it has to match
        // the calls made above.
        geometry.startLength = c.starts ? 1000 : 0;
        geometry.stopLength = c.stops ? 900 : 0;
        // The offset is added after the mirroring is undone: with 700 the stop 799 first becomes
        // 100 again and then 800.
        geometry.stopOffset = c.offset;
        const Stem back = ZentrikMain::toSearchedPositions(s[0], geometry);
        EXPECT_EQ(back.getStart(), 10) << c.starts << c.stops;
        EXPECT_EQ(back.getStop(), 100 + c.offset) << c.starts << c.stops;
        EXPECT_EQ(back.getLength(), 5);
    }
}

TEST(ZentrikMain, ReverseStemAcceptsTheLastConsistentStem) {
    // The accepted limit is start - length = 1000, here 1005 - 5. The mirrored start is then 1000
    // - 1005 - 5 = -10.
    Vec<Stem> s = stems({Stem(1005, 2000, 5)});  // start - length = L
    ZentrikMain::reverseStemStarts(s, 1000);
    EXPECT_EQ(s[0].getStart(), -10);
    // The last accepted stop is one more than the length, and it mirrors to 1000 - 1001 - 1 = -2.
    s = stems({Stem(10, 1001, 5)});  // stop = L + 1
    ZentrikMain::reverseStemStops(s, 1000);
    EXPECT_EQ(s[0].getStop(), -2);
}

TEST(ZentrikMainDeathTest, ReverseStemRejectsInconsistentStems) {
    const std::string message = "Inconsistent total length for found stem!";
    // The first stem is consistent, so the failure has to come from the second, where 1006 - 5 =
    // 1001 exceeds the length by one. The vector can serve again further down because the call
    // that changes it runs in a child process. In the printed form both positions count from 1, so
    // 1006 and 2000 appear as 1007 and 2001, and the stem's own number is 2.
    Vec<Stem> starts = stems({Stem(10, 100, 5), Stem(1006, 2000, 5)});  // start - length = L + 1
    EXPECT_EXIT(ZentrikMain::reverseStemStarts(starts, 1000), ::testing::ExitedWithCode(1),
                message);
    // One step past the stop of 1001 that the test above accepts.
    Vec<Stem> stops = stems({Stem(10, 1002, 5)});  // stop = L + 2
    EXPECT_EXIT(ZentrikMain::reverseStemStops(stops, 1000), ::testing::ExitedWithCode(1), message);
    // The problem line names the stem by number and in its printed form.
    EXPECT_EXIT(
        {
            std::cout.rdbuf(std::cerr.rdbuf());
            ZentrikMain::reverseStemStarts(starts, 1000);
        },
        ::testing::ExitedWithCode(1),
        "# Problem with stem 2: 1007 2001 5 0 - -  . Total length of chrom: 1000 . "
        "Inconsistent total length for found stem!");
    // The stem itself is consistent, so the length alone causes the refusal: 2147483648 is one
    // more than a 32-bit int can hold. It is passed as a long, which must have 64 bits for the
    // value to arrive unchanged.
    Vec<Stem> one = stems({Stem(10, 100, 5)});
    const std::string tooLong = "Total length of chromosome exceeds integer representation size";
    EXPECT_EXIT(ZentrikMain::reverseStemStarts(one, 2147483648L), ::testing::ExitedWithCode(1),
                tooLong);
    EXPECT_EXIT(ZentrikMain::reverseStemStops(one, 2147483648L), ::testing::ExitedWithCode(1),
                tooLong);
}

TEST(ZentrikMain, StemSequencesComeFromBothStrandsOfTheirAlignments) {
    // Both alignments cover the positions 100 to 119 with different letters, so a sequence shows
    // which of them it was read from.
    MAFAlignment first, second;
    readMaf(first, FIRST_MAF);
    readMaf(second, SECOND_MAF);
    struct Case {
        Stem stem;
        bool reverse;
        bool twoAlignments;
        std::string sequence1, sequence2;
    } cases[] = {
        {Stem(100, 119, 4), true, false, "ACGT", "AACC"},   // second strand 116 ... 119
        {Stem(100, 110, 4), false, false, "ACGT", "CCGG"},  // forward: 110 ... 113
        {Stem(100, 206, 3), true, false, "ACG", "GTT"},     // second strand in another block
        {Stem(100, 113, 4), true, true, "ACGT", "GGGG"},    // read from the second alignment
    };
    // The reference is not const because addStemSequence() stores the sequences in the stem. For a
    // reverse stem the second strand ends at the stop but is read upwards: stop 119 and length 4
    // give 116 to 119, AACC. The last case reads 110 to 113, which is GGGG in the second alignment
    // and would be CCGG in the first.
    for (Case& c : cases) {
        ZentrikMain::addStemSequence(c.stem, first, c.twoAlignments ? second : first, c.reverse);
        EXPECT_EQ(c.stem.getSequence1(), c.sequence1) << c.stem;
        EXPECT_EQ(c.stem.getSequence2(), c.sequence2) << c.stem;
    }
}

TEST(ZentrikMain, StemSequencesAreLeftOutWithoutPositions) {
    MAFAlignment first;
    readMaf(first, FIRST_MAF);
    // The loop copies each stem, since the elements of an initializer list are const and the call
    // takes a stem it can change. One stem has no positions, the other has positions but no
    // length.
    for (Stem stem : {Stem(-1, -1, 2), Stem(100, 110, 0)}) {
        ZentrikMain::addStemSequence(stem, first, first, true);
        EXPECT_EQ(stem.getSequence1(), "") << stem;
        EXPECT_EQ(stem.getSequence2(), "") << stem;
    }
}

TEST(ZentrikMain, ForwardStemNearTheAlignmentStartReadsItsOwnSecondStrand) {
    // The outer pair of a forward stem may lie at the first position: its second strand runs up
    // from the stop, never below the alignment's first position.
    MAFAlignment first;
    readMaf(first, FIRST_MAF);
    // The second strand covers 103 to 107, which reads TACGT. Treated as a reverse stem it would
    // cover 99 to 103 and begin before the first column.
    Stem stem(100, 103, 5);
    ZentrikMain::addStemSequence(stem, first, first, false);
    EXPECT_EQ(stem.getSequence1(), "ACGTA");
    EXPECT_EQ(stem.getSequence2(), "TACGT");
}

namespace {

// A finder whose P value encodes the column ids it was asked about: -(1000 * start + stop).
class ColumnEchoFinder : public HashCorrelationFinder3 {
public:
    // The alignment goes to the base class; the remaining arguments can be null here because the
    // override below computes its values from the stems alone.
    explicit ColumnEchoFinder(const MAFAlignment* maf) : HashCorrelationFinder3(maf, nullptr, nullptr) {}
    // Keeps one value per stem in the order given, as the caller has to match values to stems by
    // index.
    Vec<double> computeLogPValues(const Vec<Stem>& stems, bool forward) const override {
        Vec<double> values;
        for (const Stem& stem : stems) values.push_back(echo(stem, forward ? 0.5 : 0));
        return values;
    }
    // Counts stems and not calls of computeLogPValues(). It is mutable because both methods that
    // lead to the count are const.
    mutable int calls = 0;
private:
    double echo(const Stem& stem, double forward) const {
        ++calls;
        // Every input leaves its own trace in the number: start 1, stop 25 and length 2 give -1025
        // - 1000000, and the forward flag takes off another 0.5. These values are exact in a
        // double, so the test can compare them with EXPECT_EQ.
        return -(1000.0 * stem.getStart() + stem.getStop()) - forward - 1e6 * (stem.getLength() - 1);
    }
};

}  // namespace

TEST(ZentrikMain, PValuesLookStemsUpByColumn) {
    MAFAlignment first;
    readMaf(first, FIRST_MAF);  // columns 0 ... 19 at 100 ... 119, 20 ... 29 at 200 ... 209
    TestArgv args{"quilven", "in.maf"};
    std::ostringstream out;
    ZentrikMain app(args.argc(), args.argv(), out);
    ColumnEchoFinder finder(&first);
    // Stops shifted by 100 first, as for a second alignment appended 100 positions higher.
    Vec<Stem> s = stems({Stem(101, 105, 2, -7.0), Stem(-1, -1, 1, -7.0), Stem(102, 7, 1)});
    // The first stop becomes 205, which is column 25, and start 101 is column 1. In the third stem
    // 7 becomes 107, column 7, so without the shift it would have no column. The energies of -7
    // given to the first two stems show that old values are replaced.
    app.addPValue(s, finder, false, 100);
    EXPECT_EQ(s[0].getEnergy(), -(1000.0 * 1 + 25) - 1e6);
    EXPECT_EQ(s[1].getEnergy(), 0.0);  // no column: P = 1 without asking the finder
    EXPECT_EQ(s[2].getEnergy(), -(1000.0 * 2 + 7));
    // Three stems went in and two reached the finder; the one without positions was answered
    // before.
    EXPECT_EQ(finder.calls, 2);
    s = stems({Stem(101, 205, 2)});
    // The stop is given as 205 directly, so the columns are 1 and 25 again, and the extra 0.5
    // shows that the forward flag was passed on.
    app.addForwardPValue(s, finder, false);
    EXPECT_EQ(s[0].getEnergy(), -(1000.0 * 1 + 25) - 0.5 - 1e6);
    s = stems({Stem(3, 4, 1)});
    // With the flag set the numbers 3 and 4 are used as columns; looked up as positions they would
    // lie outside the alignment.
    app.addPValue(s, finder, true);  // already column ids
    EXPECT_EQ(s[0].getEnergy(), -3004.0);
    Vec<Stem> none;
    // An empty list must leave the finder unasked: the count of 4 is made up of two stems, then
    // one, then one.
    app.addForwardPValue(none, finder, false);
    EXPECT_EQ(finder.calls, 4);
}

TEST(ZentrikMain, CorrelationListingNamesBlocksPositionsAndColumns) {
    MAFAlignment first;
    readMaf(first, FIRST_MAF);
    Vec<Correlation> correlations;
    // Column 22 lies in the second block, whose first column is 20, so this pair spans two blocks.
    correlations.push_back(Correlation(1, 22));
    std::ostringstream os;
    // The listing counts from 1: columns 1 and 22 appear as 2 and 23, as places 2 in block 1 and 3
    // in block 2, and as positions 102 and 203. CC and GG are the letters of both rows in the two
    // columns, in the order of the assembly names at the end of the line.
    ZentrikMain::writeResults(os, first, ColumnPairs{{1, 22}}, "hg18");
    EXPECT_EQ(os.str(), "2 23 0 Blocks: 1:2 2:3  hg18: 102 203 CC GG hg18 mm8\n");
    std::ostringstream listed;
    TestArgv args{"quilven", "in.maf"};
    ZentrikMain app(args.argc(), args.argv(), listed);
    // The plain listing of the same pair has the two columns and the value, without blocks,
    // positions or letters.
    app.writeCorrelations(listed, correlations.begin(), correlations.end());
    EXPECT_EQ(listed.str(), "2 23 0\n");
    std::ostringstream hash;
    // The map is sorted by key, so a comes out before hg18_mm8 although it was listed second.
    ZentrikMain::writeHash(hash, std::map<std::string, unsigned long>{{"hg18_mm8", 3}, {"a", 1}});
    EXPECT_EQ(hash.str(), "a 1\nhg18_mm8 3\n");
}

// ---- whole runs on real alignments ----

namespace {

// The path starts from the source folder set at build time, so the tests find the data whatever
// the working folder is.
const std::string DATA = std::string(QUILVEN_SOURCE_DIR) + "/../shared/data/";

// The data folder's contents change between machines: a test skips when a file it reads is missing.
bool haveFiles(std::initializer_list<std::string> names) {
    // Opening the file is the check, so a file that exists but cannot be read also makes the test
    // skip.
    for (const std::string& name : names)
        if (!std::ifstream(DATA + name).good()) return false;
    return true;
}

struct ListedStem {
    int start;  // 0-based, as stored
    int stop;
    int length;
    std::string sequence1;
    std::string sequence2;
};

// Runs the whole pipeline in this process and returns what it wrote to standard output.
std::string runPipeline(const std::vector<std::string>& words) {
    TestArgv args(words);
    // Read before the run because precision is a property of the shared std::cout and would
    // otherwise affect the tests that follow.
    const std::streamsize precision = std::cout.precision();
    ::testing::internal::CaptureStdout();
    // Starts at a value that does not pass the check below, so success has to come from run().
    int status = -1;
    {
        // The inner scope destroys the application before the captured text is fetched, so output
        // written on destruction is still part of it.
        ZentrikMain app(args.argc(), args.argv(), std::cout);
        app.parseCommandLine();
        status = app.run();
    }
    std::cout.precision(precision);  // the search leaves 3 digits behind
    // Fetching the text also ends the capture. It comes before the checks, so that their failure
    // messages reach the real output.
    const std::string text = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    // The newline in front requires the farewell to be a line of its own, which shows that the run
    // reached its end.
    EXPECT_NE(text.find("\n# Good bye!\n"), std::string::npos);
    return text;
}

// The rows of the stem list of a run with -v 2.
std::vector<ListedStem> listedStems(const std::string& text) {
    std::vector<ListedStem> result;
    std::istringstream is(text);
    std::string line;
    // Skips everything up to the heading. If the heading is missing this loop uses up the text,
    // the next one finds nothing and the result is empty, which the callers treat as a failure.
    while (std::getline(is, line) && line != "Id Start Stop Length Pvalue Evalue") {}
    // The list ends at an empty line or at a line starting with #.
    while (std::getline(is, line) && !line.empty() && line[0] != '#') {
        // A row has eight fields although the heading names six: the two sequences stand between
        // the length and the P value, at indexes 4 and 5.
        const std::vector<std::string> t = getTokens(line);
        if (t.size() != 8) {
            // Reports the row and goes on with the next, since reading fields 4 and 5 of a shorter
            // row would go past the end of the vector.
            ADD_FAILURE() << "stem row without eight fields: " << line;
            continue;
        }
        // The listing counts positions from 1 and the alignments from 0, hence the subtraction for
        // start and stop but not for the length.
        result.push_back({::stoi(t[1]) - 1, ::stoi(t[2]) - 1, ::stoi(t[3]), t[4], t[5]});
    }
    return result;
}

void readRealMaf(MAFAlignment& alignment, const std::string& file, const std::string& reference,
                 int seqMin, int strand) {
    // Takes the same reference, minimum and strand as the run it is compared with; other settings
    // could keep other blocks or letters, and the sequences would no longer be comparable.
    alignment.setRefAssembly(reference);
    alignment.setSeqMin(seqMin);
    alignment.setStrandMode(strand);
    alignment.setVerbose(0);
    // Reads plain text. The compressed alignment in the last test goes through InputFile instead.
    std::ifstream in(file);
    alignment.read(in);
}

}  // namespace

TEST(ZentrikMain, OppositeStrandStemsReadTheirSecondStrandFromTheReverseStrand) {
    if (!haveFiles({"bx-python/mm8_chr7_tiny.maf"})) GTEST_SKIP() << "no mm8_chr7_tiny in " << DATA;
    const std::string file = DATA + "bx-python/mm8_chr7_tiny.maf";
    const std::string result = ::testing::TempDir() + "quilven_opposite.bed";
    // Verbose level 2 is needed for the stem list that listedStems() reads. With --opposite the
    // file becomes its own second alignment, which leads to the warning about identical names
    // checked below.
    const std::string text =
        runPipeline({"quilven", file, "-a", "mm8", "-s", "6", "--opposite", "-v", "2", "-o", result});
    // Removes the result before the checks, because a failing ASSERT would leave the test early
    // and the file behind.
    std::remove(result.c_str());
    EXPECT_NE(text.find("# WARNING: the names of the two specified alignment files are identical."),
              std::string::npos);
    MAFAlignment forward, reverse;
    // The strands 1 and -1 are those that --opposite sets for the first and the second alignment.
    readRealMaf(forward, file, "mm8", 6, 1);
    readRealMaf(reverse, file, "mm8", 6, -1);
    // The length of the reference sequence is needed to turn listed forward positions into
    // positions on the reverse strand.
    const int total = reverse.getRefAssemblyTotLength();
    const std::vector<ListedStem> stems = listedStems(text);
    // Without stems the loop would check nothing and the test would pass for the wrong reason.
    ASSERT_FALSE(stems.empty());
    for (const ListedStem& s : stems) {
        EXPECT_NE(s.start, s.stop);  // --opposite drops a column paired with itself
        // The listed stop is already mirrored onto the forward strand and is mirrored back here:
        // with a length of 1000, a listed 899 gives 100.
        const int reverseStop = total - s.stop - 1;  // the stop as the search saw it
        // The end position is inclusive, so a stem of length 5 starting at 10 reads 10 to 14.
        EXPECT_EQ(s.sequence1, forward.extractAssemblySequence(s.start, s.start + s.length - 1));
        // The second strand runs down from the stop, so its lowest base is length - 1 below it.
        // The text is read upwards from there in the reverse alignment.
        EXPECT_EQ(s.sequence2,
                  reverse.extractAssemblySequence(reverseStop - s.length + 1, reverseStop))
            << "stem " << s.start + 1 << " " << s.stop + 1;
    }
}

TEST(ZentrikMain, SecondAlignmentStemsReadTheirSecondStrandFromTheSecondAlignment) {
    if (!haveFiles({"biopython/ucsc_mm9_chr10.maf", "biopython/ucsc_mm9_chr10_big.maf.gz"}))
        GTEST_SKIP() << "no ucsc_mm9_chr10 alignments in " << DATA;
    const std::string file1 = DATA + "biopython/ucsc_mm9_chr10.maf";
    const std::string file2 = DATA + "biopython/ucsc_mm9_chr10_big.maf.gz";
    const std::string result = ::testing::TempDir() + "quilven_second.bed";
    // The first file is searched against the second. The minimum of 6 has to match the one used
    // for reading both alignments below.
    const std::string text = runPipeline(
        {"quilven", file1, "-a", "mm9", "-s", "6", "-e", file2, "-d", "5", "-v", "2", "-o", result});
    std::remove(result.c_str());
    MAFAlignment first, second;
    // Strand 1 is the default of the run, which is given no strand option here.
    readRealMaf(first, file1, "mm9", 6, 1);
    {
        // InputFile reads the gzip file as text, which a plain ifstream would not do. That is why
        // the settings are repeated here instead of calling readRealMaf().
        InputFile in(file2);
        second.setRefAssembly("mm9");
        second.setSeqMin(6);
        second.setVerbose(0);
        second.read(in);
    }
    const std::vector<ListedStem> stems = listedStems(text);
    // As in the test before, an empty list must fail instead of skipping the comparison.
    ASSERT_FALSE(stems.empty());
    for (const ListedStem& s : stems) {
        EXPECT_EQ(s.sequence1, first.extractAssemblySequence(s.start, s.start + s.length - 1));
        // Both alignments use the forward strand, so the listed stop needs no mirroring and no
        // length of the reference. The second strand still runs down from it: stop 100 and length
        // 5 read 96 to 100, from the second alignment.
        EXPECT_EQ(s.sequence2, second.extractAssemblySequence(s.stop - s.length + 1, s.stop))
            << "stem " << s.start + 1 << " " << s.stop + 1;
    }
}
