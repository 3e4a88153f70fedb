// tools/SyntheticMaf.cpp
#include "SyntheticMaf.h"

#include <algorithm>
#include <ostream>

#include "SeededRandom.h"

namespace {

const char BASES[] = "ACGT";

// Base pairs as (left, right) of a reverse-complementary helix; 4 and 5 are the G-U wobbles.
const char PAIR_LEFT[] = {'A', 'T', 'G', 'C', 'G', 'T'};
const char PAIR_RIGHT[] = {'T', 'A', 'C', 'G', 'T', 'G'};

// A balanced binary tree over the species in list order (neighbours in the list are closest
// relatives), stored parent-first so that one pass evolves a character from the root down.
struct Tree {
    std::vector<int> parent;   // -1 for the root
    std::vector<int> species;  // leaf species index, -1 for inner nodes
};

void buildTree(Tree& tree, int lo, int hi, int parent) {
    int node = static_cast<int>(tree.parent.size());
    tree.parent.push_back(parent);
    tree.species.push_back(hi - lo == 1 ? lo : -1);
    if (hi - lo == 1) return;
    int mid = (lo + hi) / 2;
    buildTree(tree, lo, mid, node);
    buildTree(tree, mid, hi, node);
}

struct Block {
    long start;
    long length;
    std::vector<bool> present;  // per species
};

// The WC pair whose two letters both differ from those of pair p (A-T <-> G-C, T-A <-> C-G).
int oppositePair(int p) {
    static const int OPPOSITE[] = {2, 3, 0, 1, 0, 1};
    return OPPOSITE[p];
}

}  // namespace

std::vector<std::string> syntheticSpeciesNames(int count) {
    static const char* NAMES[] = {
        "hg38",    "panTro6", "gorGor6", "ponAbe3",  "rheMac10", "macFas5", "papAnu4",
        "calJac4", "mm39",    "rn7",     "oryCun2",  "bosTau9",  "susScr11", "canFam6",
        "felCat9", "equCab3", "loxAfr3", "monDom5",  "galGal6",  "xenTro10", "danRer11",
        "fr3",     "tetNig2", "oryLat2", "gasAcu1",  "anoCar2",  "ornAna2",  "sarHar1"};
    const int known = static_cast<int>(sizeof(NAMES) / sizeof(NAMES[0]));
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(i < known ? std::string(NAMES[i]) : "species" + std::to_string(i + 1));
    return names;
}

SyntheticAlignment makeSyntheticAlignment(const SyntheticMafOptions& options) {
    SeededRandom rng(options.seed);
    const int n = std::max(3, options.species);
    const long m = std::max(1L, options.columns);
    std::vector<std::string> names = syntheticSpeciesNames(n);
    Tree tree;
    buildTree(tree, 0, n, -1);
    const size_t nodes = tree.parent.size();

    // Blocks: varied lengths; about half hold every species, the others miss up to a third.
    std::vector<Block> blocks;
    std::vector<int> blockOf(m);
    const int rowsMin = std::min(n, std::max(3, (2 * n) / 3));
    for (long start = 0; start < m;) {
        Block b;
        b.start = start;
        b.length = std::min(m - start, rng.between(options.blockLengthMin, options.blockLengthMax));
        b.present.assign(n, true);
        if (n > rowsMin && !rng.chance(0.45)) {
            int drop = static_cast<int>(rng.between(1, std::max(1, n - rowsMin)));
            for (int k = 0; k < drop; ++k) b.present[1 + rng.below(n - 1)] = false;
        }
        for (long c = start; c < start + b.length; ++c) blockOf[c] = static_cast<int>(blocks.size());
        blocks.push_back(b);
        start += b.length;
    }

    // Helices: local, medium and far in turn, placed so that no two touch. Their blocks hold
    // every species: the tables find a pair only where one block's species include the other's.
    std::vector<PlantedHelix> helices;
    std::vector<bool> used(m, false);
    const int k = std::max(2, options.helixLength);
    for (int h = 0; h < options.helices; ++h) {
        static const char* CLASSES[] = {"local", "medium", "far"};
        int cls = h % 3;
        for (int attempt = 0; attempt < 200; ++attempt) {
            long dmin, dmax;
            if (cls == 0) {
                dmin = 2L * k + 4;
                dmax = 199;
            } else if (cls == 1) {
                dmin = 200;
                dmax = 5999;
            } else {
                dmin = 6000;
                dmax = std::max(dmin, std::min(m - k - 1, 6000 + m / 2));
            }
            if (dmin + k + 2 > m) {  // too short an alignment for this class: a closer one
                if (cls == 0) break;
                --cls;
                continue;
            }
            long d = rng.between(dmin, std::min(dmax, m - k - 2));
            long left = rng.between(0, m - d - k - 1);
            long right = left + d;
            bool free = true;
            for (long c = std::max(0L, left - 5); c < std::min(m, left + k + 5) && free; ++c)
                free = !used[c];
            for (long c = std::max(0L, right - 5); c < std::min(m, right + k + 5) && free; ++c)
                free = !used[c];
            if (!free) continue;
            for (long c = left; c < left + k; ++c) used[c] = used[right + c - left] = true;
            PlantedHelix helix{CLASSES[cls], left, right, k, std::vector<bool>(k, false)};
            for (long c = left; c < left + k; ++c) {
                blocks[blockOf[c]].present.assign(n, true);
                blocks[blockOf[right + c - left]].present.assign(n, true);
            }
            helices.push_back(helix);
            break;
        }
    }

    // Background: every column evolves down the tree, with slow, medium and fast columns.
    std::vector<std::string> rows(n, std::string(m, '-'));
    std::vector<char> state(nodes);
    for (long c = 0; c < m; ++c) {
        double r = rng.unit();
        double rate = options.edgeMutationRate * (r < 0.55 ? 0.15 : (r < 0.9 ? 1.0 : 4.0));
        state[0] = BASES[rng.below(4)];
        for (size_t v = 1; v < nodes; ++v) {
            char x = state[tree.parent[v]];
            if (rng.chance(rate)) {
                char y;
                do y = BASES[rng.below(4)]; while (y == x);
                x = y;
            }
            state[v] = x;
            if (tree.species[v] >= 0) rows[tree.species[v]][c] = x;
        }
    }
    // Gap runs and a few N in the non-reference rows; rows absent from a block stay gaps.
    for (int s = 1; s < n; ++s) {
        for (long c = 0; c < m; ++c) {
            if (!blocks[blockOf[c]].present[s]) {
                rows[s][c] = '-';
                continue;
            }
            if (rng.chance(options.gapRate)) {
                long run = rng.between(1, 6);
                for (long k = 0; k < run && c + k < m; ++k) rows[s][c + k] = '-';
                c += run - 1;
            } else if (rng.chance(0.0005)) {
                rows[s][c] = 'N';
            }
        }
    }

    // Base pairs: each evolves down the tree, changing to other Watson-Crick pairs on the way.
    for (PlantedHelix& helix : helices) {
        const long left = helix.leftStart, right = helix.rightStart;
        for (int j = 0; j < k; ++j) {
            long cl = left + j, cr = right + k - 1 - j;
            const Block& bl = blocks[blockOf[cl]];
            const Block& br = blocks[blockOf[cr]];
            std::vector<int> pair(nodes);
            pair[0] = static_cast<int>(rng.below(4));
            for (size_t v = 1; v < nodes; ++v) {
                int p = pair[tree.parent[v]];
                if (rng.chance(0.18)) {  // compensatory change to another Watson-Crick pair
                    int q;
                    do q = static_cast<int>(rng.below(4)); while (q == p);
                    p = q;
                }
                pair[v] = p;
            }
            std::vector<int> leafPair(n);
            for (size_t v = 0; v < nodes; ++v)
                if (tree.species[v] >= 0) leafPair[tree.species[v]] = pair[v];
            if (rng.chance(options.guShare)) {  // one species pairs G-U here
                static const int WOBBLE[] = {4, 5, 4, 5};  // A-T -> G-T, T-A -> T-G, ...
                int s = static_cast<int>(rng.between(1, n - 1));
                leafPair[s] = WOBBLE[leafPair[s]];
            }
            std::vector<int> shared;
            for (int s = 0; s < n; ++s)
                if (bl.present[s] && br.present[s]) shared.push_back(s);
            int wobbles = 0;
            for (int s : shared) wobbles += leafPair[s] >= 4;
            if (2 * wobbles > static_cast<int>(shared.size())) {  // keep G-U a minority
                for (int s : shared)
                    if (leafPair[s] >= 4) leafPair[s] -= 2;  // G-T -> G-C, T-G -> C-G
            }
            // Both columns must vary among the species they share, else nothing covaries.
            auto varies = [&](const char* letters) {
                for (int s : shared)
                    if (letters[leafPair[s]] != letters[leafPair[shared[0]]]) return true;
                return false;
            };
            if (!varies(PAIR_LEFT) || !varies(PAIR_RIGHT)) {
                int s = shared[1 + rng.below(static_cast<long>(shared.size()) - 1)];
                leafPair[s] = oppositePair(leafPair[s]);
            }
            wobbles = 0;
            for (int s : shared) wobbles += leafPair[s] >= 4;
            helix.hasGU[j] = wobbles > 0;
            for (int s = 0; s < n; ++s) {
                if (bl.present[s]) rows[s][cl] = PAIR_LEFT[leafPair[s]];
                if (br.present[s]) rows[s][cr] = PAIR_RIGHT[leafPair[s]];
            }
        }
    }
    std::sort(helices.begin(), helices.end(),
              [](const PlantedHelix& a, const PlantedHelix& b) { return a.leftStart < b.leftStart; });

    SyntheticAlignment result;
    result.options = options;
    result.species = names;
    result.helices = helices;
    for (const Block& b : blocks) {
        SyntheticBlock out;
        for (int s = 0; s < n; ++s) {
            if (!b.present[s]) continue;
            std::string text = rows[s].substr(b.start, b.length);
            if (std::count(text.begin(), text.end(), '-') == static_cast<long>(text.size()))
                continue;  // a row of gaps only is left out
            out.rows.push_back(std::make_pair(s, text));
        }
        result.blocks.push_back(out);
    }
    return result;
}

void writeSyntheticMaf(std::ostream& os, const SyntheticAlignment& alignment) {
    // Reference on its chromosome, the others at running positions of their own; drawn from a
    // stream of its own so that the alignment does not depend on how it is written.
    const SyntheticMafOptions& options = alignment.options;
    SeededRandom rng(options.seed ^ 0x5A5A5A5A5A5A5A5AULL);
    const int n = static_cast<int>(alignment.species.size());
    std::vector<long> position(n);
    std::vector<std::string> chroms(n);
    for (int s = 0; s < n; ++s) {
        position[s] = s == 0 ? options.refStart : rng.between(1000000, 90000000);
        chroms[s] = s == 0 ? "chr1" : "chr" + std::to_string(1 + rng.below(22));
    }
    long columns = 0;
    for (const SyntheticBlock& b : alignment.blocks)
        columns += b.rows.empty() ? 0 : static_cast<long>(b.rows[0].second.size());
    const long refSize = options.refStart + columns + 1000000;
    os << "##maf version=1 scoring=synthetic\n";
    os << "# seeded synthetic alignment: seed " << options.seed << " species " << n
       << " columns " << columns << " helices " << alignment.helices.size() << "\n\n";
    for (const SyntheticBlock& b : alignment.blocks) {
        os << "a score=" << (1000 + rng.below(90000)) << ".0\n";
        for (const std::pair<int, std::string>& row : b.rows) {
            const int s = row.first;
            const std::string& text = row.second;
            long residues = static_cast<long>(text.size()) -
                            std::count(text.begin(), text.end(), '-');
            os << "s " << alignment.species[s] << "." << chroms[s] << " " << position[s] << " "
               << residues << " + " << (s == 0 ? refSize : 200000000L) << " " << text << "\n";
            position[s] += residues;
        }
        os << "\n";
    }
}

void writePlantedHelices(std::ostream& os, const std::vector<PlantedHelix>& helices,
                         long refStart) {
    os << "#helix\tclass\tdistance\tlength\tleft_first\tleft_last\tright_first\tright_last"
          "\tref_left_first\tref_right_first\tgu_pairs\n";
    for (size_t h = 0; h < helices.size(); ++h) {
        const PlantedHelix& x = helices[h];
        int gu = static_cast<int>(std::count(x.hasGU.begin(), x.hasGU.end(), true));
        os << h + 1 << "\t" << x.siteClass << "\t" << x.rightStart - x.leftStart << "\t"
           << x.length << "\t" << x.leftStart << "\t" << x.leftStart + x.length - 1 << "\t"
           << x.rightStart << "\t" << x.rightStart + x.length - 1 << "\t"
           << refStart + x.leftStart << "\t" << refStart + x.rightStart << "\t" << gu << "\n";
    }
}
