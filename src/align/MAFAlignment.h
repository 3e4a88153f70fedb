// src/align/MAFAlignment.h
#pragma once
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "align/SimpleSequenceAlignment.h"
#include "util/Vec.h"

class BEDRegions;  // read filters, used by reference only

// The genome-wide alignment: blocks in stored order (block index = alignment id) with the reading
// settings, the reference assembly and the column index. Column ids number the columns of all
// blocks laid end to end from 0; positions are 0-based reference coordinates, intervals closed
// unless named otherwise. Cannot be copied.
class MAFAlignment : public Vec<SimpleSequenceAlignment> {
public:
    typedef std::map<std::string, unsigned int> row_map_type;

    MAFAlignment();
    MAFAlignment(const MAFAlignment& other) = delete;
    MAFAlignment(MAFAlignment&& other) = default;
    virtual ~MAFAlignment();

    // Copying ends the process ("Copying of MAF Alignments not yet implemented!"); assigning an
    // alignment to itself does nothing.
    virtual void copy(const MAFAlignment& other);
    virtual MAFAlignment& operator=(const MAFAlignment& other);
    // Neighbouring block pairs whose reference intervals overlap.
    virtual unsigned long countOverlapping() const;
    virtual void append(const MAFAlignment& other);
    // Moves every row start by offset. An offset that would move a block before position 0 or
    // its end past the largest int position ends the process, leaving the starts unchanged.
    virtual void addChromStartOffset(int offset, const std::string& assembly);
    virtual void collapseAssembly(const std::string& assembly);
    // Sum over the blocks of rows x length.
    virtual unsigned long computeCharacterCount() const;
    virtual void dinucleotideShuffle(double normLimit, bool shuffleColumns);
    virtual int getRefAssemblyTotLength() const;
    virtual const std::string& getRefAssemblyChrom() const;
    // A copy of the cached reference starts per block; this call does not rebuild them.
    virtual std::vector<int> getRefChromStarts() const;
    virtual const std::string& getResidues() const;
    virtual int getStrandMode() const;
    virtual const std::set<std::string>& getRequiredAssemblies() const;
    virtual const std::set<std::string>& getTabooAssemblies() const;
    // Number of blocks shortened so that neighbours no longer overlap.
    virtual unsigned long pruneOverlapping();
    // FASTA (first non-blank character '>') or MAF. Blocks are numbered from 1 in input order; a
    // block is processed when its number is > blockMin and, unless blockMax is 0, <= blockMax;
    // a MAF text is then read only up to block blockMax (errors after it go unnoticed).
    // Corrupt MAF input, and running out of memory or a failing stream while reading, end the
    // process with a message naming the input and the line (counted from 1, empty lines too).
    virtual void read(std::istream& in);
    virtual void read(std::istream& in, const BEDRegions& filter);
    virtual void read(std::istream& in, const BEDRegions& filter, unsigned long blockMin,
                      unsigned long blockMax);
    virtual void readMAF(std::istream& in);
    virtual void readMAF(std::istream& in, const BEDRegions& filter, unsigned long blockMin,
                         unsigned long blockMax);
    virtual void readMAF(std::istream& in, const BEDRegions& filter);
    virtual void readFASTA(std::istream& in);
    // Number of blocks removed because another block has the same reference start.
    virtual unsigned long removeDuplicateStartIdBlocks();
    // First blank-separated word of the row's name.
    virtual std::string getSequenceAssembly(int block, unsigned long row) const;
    virtual std::vector<std::string> getAlignmentAssemblies(int block) const;
    // Assembly names of the block's rows, sorted byte-wise, joined by "_" (duplicates kept).
    virtual std::string getAlignmentAssembliesHash(int block) const;
    virtual std::map<std::string, unsigned long> countAssembliesHashLengths() const;
    virtual const std::set<std::string>& getAssemblies() const;
    // Column col of its block, one character per row.
    virtual std::string getSlice(int col) const;
    // One character per assembly of the set, in set order; '-' where the block lacks it.
    virtual std::string getSlice(int col, const std::set<std::string>& assemblies) const;
    virtual int getAlignmentId(int col) const;
    virtual int getAlignmentColumnId(int col) const;
    virtual void findAlignmentIdColumnId(int col, int* alignmentId, int* blockColumn) const;
    // Position of the assembly at column col (of its next residue at a gap); -1 without a row.
    virtual int getAssemblyPosition(int col, const std::string& assembly) const;
    // What that conversion reads of one assembly, gathered once for many columns: per block the
    // assembly's row (the block's row count without one), its start position, and whether its
    // text is free of gaps, where a column's position is the start plus the column's offset.
    struct AssemblyRows {
        std::vector<unsigned int> row;
        std::vector<int> start;
        std::vector<char> gapFree;
    };
    AssemblyRows getAssemblyRows(const std::string& assembly) const;
    // getAssemblyPosition(col, assembly) with rows = getAssemblyRows(assembly).
    int getAssemblyPosition(int col, const std::string& assembly, const AssemblyRows& rows) const;
    virtual int convertAssemblyPositionToColumnId(int position) const;
    // The same answer, with reference = getAssemblyRows(reference assembly) of the alignment as
    // it is now: a block with a gap-free reference row needs no walk along it.
    int convertAssemblyPositionToColumnId(int position, const AssemblyRows& reference) const;
    // Reference characters of the reference positions start ... stop (both included).
    virtual std::string extractAssemblySequence(int start, int stop) const;
    virtual const row_map_type& getAssemblyRowIdMap(int block) const;
    virtual std::set<std::string> getCommonAssemblies(int block1, int block2) const;
    virtual std::set<std::string> getCommonAssemblies(int block1, const MAFAlignment& other,
                                                      int block2) const;
    virtual std::string getCommonAssembliesHash(int block1, int block2) const;
    virtual std::string getCommonAssembliesHash(int block1, const MAFAlignment& other,
                                                int block2) const;
    // Row of the assembly in the block; the block's row count when it has none.
    virtual unsigned int getAssemblyRowId(int block, const std::string& assembly) const;
    // Start position of the assembly's row in the block; -1 when it has none.
    virtual int getChromStart(int block, const std::string& assembly) const;
    virtual int getRefAssemblyBegin() const;
    // One past the last reference position covered (exclusive end).
    virtual int getRefAssemblyEnd() const;
    virtual int getTotalLength() const;
    virtual const std::string& getRefAssembly() const;
    // The input's name in messages ("input" until set).
    virtual void setInputName(const std::string& name);
    // Where the alignment's messages go (standard output until set); the stream must outlive
    // their writing.
    virtual void setMessageStream(std::ostream& os);
    virtual void setPruneAfter(unsigned long n);
    virtual void setRefAssembly(const std::string& assembly);
    virtual void setRemovePropertiesMode(bool mode);
    virtual void setRequiredAssemblies(const std::set<std::string>& assemblies);
    virtual void setTabooAssemblies(const std::set<std::string>& assemblies);
    virtual void setSeqMin(unsigned long n);
    virtual void setShuffleMode(bool mode);
    virtual void setStrandMode(int mode);
    virtual void setVerbose(int level);
    virtual void updateTotalLength();
    virtual void upperCaseSequences();
    virtual bool validate() const;
    virtual bool validateColumnIds() const;
    virtual int convertAssemblyPositionToColumnIdSlow(int position) const;
    // Gap-preserving column shuffle of every block, the reference row kept.
    virtual void shuffleVertical();

    // Parses the block that starts at line lineCounter of lines and moves lineCounter behind it.
    SimpleSequenceAlignment readAlignment(const Vec<std::string>& lines, unsigned long pruneAfter,
                                          const std::set<std::string>& required,
                                          const std::set<std::string>& taboo);
    // Renames the rows to "assembly start", sets the reference start and answers whether the
    // block holds the reference and passes the filter.
    bool prepareAlignment(SequenceAlignment& block, const BEDRegions& filter,
                          const std::string& reference) const;
    // 1 for "+", -1 for "-", 0 otherwise (and when no row has the assembly).
    int isPlusStrand(const SequenceAlignment& block, const std::string& assembly) const;

    // Character of the assembly at every column id, '-' where a block has no row of it.
    std::string generateAssemblySequence(const std::string& assembly) const;

    // Index builders.
    void updateColumnIds();
    void updateAssemblyRowIdMaps();
    void updateAssemblyRowIdMap(int block);
    void updateChromStarts();
    void updateRefChromStarts() const;

    // Cheap read access for the search and the pipeline.
    const Vec<int>& getColStarts() const { return colStarts; }
    const Vec<Vec<int> >& getChromStarts() const { return chromStarts; }
    const Vec<row_map_type>& getAssemblyRowIdMaps() const { return assemblyRowIdMaps; }
    unsigned long getPruneAfter() const { return pruneAfter; }
    unsigned long getSeqMin() const { return seqMin; }
    unsigned long getLineCounter() const { return lineCounter; }
    bool getRemovePropertiesMode() const { return removePropertiesMode; }
    bool getShuffleMode() const { return shuffleMode; }
    int getVerbose() const { return verbose; }

private:
    // Messages held back while a MAF text is read, and how to count its lines (.cpp).
    struct PendingOutput;

    // read() without its closing message.
    void readInput(std::istream& in, const BEDRegions& filter, unsigned long blockMin,
                   unsigned long blockMax);
    // True when it stopped at block blockMax, before the end of the text.
    template <typename Lines>
    bool readBlocks(Lines& lines, const BEDRegions& filter, unsigned long blockMin,
                    unsigned long blockMax);
    // Fills the empty block; row texts take their storage from spare when it has some.
    template <typename Lines>
    void parseBlock(Lines& lines, SimpleSequenceAlignment& block, std::vector<std::string>& spare,
                    unsigned long pruneLimit, const std::set<std::string>& required,
                    const std::set<std::string>& taboo);
    void processBlock(SimpleSequenceAlignment& block, const BEDRegions& filter,
                      const std::string& reference);
    void orientBlock(SimpleSequenceAlignment& block, const std::string& reference);
    void storeBlock(const SimpleSequenceAlignment& block, const std::string& reference);
    void finishReading();
    // True when block starts at position on the reference; else block is the last one starting
    // before it (-1 when none does).
    bool findReferenceBlock(int position, int& block) const;
    // The message stream, or the held-back text while a MAF text is read.
    std::ostream& out() const;
    // Writes the held-back messages to the message stream, after the line count when
    // countLines (reading the rest of the text to count it).
    void writePendingOutput(bool countLines) const;
    // Ends the process after the held-back messages: the message alone, or one that names the
    // input and, unless it is 0, the line.
    [[noreturn]] void failRead(const std::string& message) const;
    [[noreturn]] void failAt(unsigned long line, const std::string& what) const;
    [[noreturn]] void failOutOfMemory() const;
    // The input line of a block's row while it is read; 0 when not known.
    unsigned long rowLine(unsigned int row) const;

    int strandMode;
    unsigned long lineCounter;
    int totalLength;
    unsigned long pruneAfter;
    unsigned long seqMin;
    std::set<std::string> assemblies;
    Vec<row_map_type> assemblyRowIdMaps;
    Vec<Vec<int> > chromStarts;
    mutable std::vector<int> refChromStarts;  // a cache, rebuilt lazily
    Vec<int> colStarts;
    std::string refAssembly;
    int refAssemblyTotLength;
    std::string refAssemblyChrom;
    bool removePropertiesMode;
    std::set<std::string> requiredAssemblies;
    std::string residues;
    bool shuffleMode;
    std::set<std::string> tabooAssemblies;
    int verbose;
    std::string inputName;
    std::ostream* messages;
    PendingOutput* pending;      // set while a MAF text is read at verbosity above 0
    unsigned long fileLine;      // the line of the input being read, counted from 1
    std::vector<unsigned long> rowLines;  // the input line of each row of the block being read
};
