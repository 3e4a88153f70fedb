// src/align/SimpleSequenceAlignment.h
#pragma once
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

// One small multiple alignment (a MAF block): named rows of aligned text, each with a map of text
// properties, plus the block score and the reference start. Rows and columns are 0-based; '-' and
// '.' are gaps, every other character is a residue.
class SequenceAlignment {
public:
    // The map is ordered and holds a key at most once, so a row cannot carry two values for one
    // key, and iteration gives the keys in sorted order.
    typedef std::map<std::string, std::string> properties_type;

    // Being virtual, it lets an implementation be deleted through a SequenceAlignment pointer with
    // its own destructor run too. It has a body elsewhere, unlike the pure methods below, which a
    // class must define before objects of it can be created.
    virtual ~SequenceAlignment();
    virtual void addSequence(const std::string& sequence, const std::string& name) = 0;
    virtual void addSequence(const std::string& sequence, const std::string& name,
                             const properties_type& properties) = 0;
    virtual void clear() = 0;
    virtual void clipAfter(unsigned int n) = 0;
    virtual void collapse(unsigned int row) = 0;
    virtual void compress() = 0;
    // Both totals come back through the reference arguments. By the gap rule above, a row "AC-.G"
    // holds 3 residues and 2 gaps; N and lower case letters are residues as well.
    virtual void countCharacters(unsigned long& residues, unsigned long& gaps) const = 0;
    virtual void countCharacters(unsigned long& residues, unsigned long& gaps,
                                 unsigned int row) const = 0;
    virtual unsigned int countCharacter(char c) const = 0;
    virtual unsigned int countDiCharacter(char c1, char c2) const = 0;
    virtual void deleteColumn(unsigned long col) = 0;
    virtual void deleteGapColumns() = 0;
    virtual void deleteGaps() = 0;
    // The result is unsigned, so a miss cannot show as a negative number and a test for < 0 would
    // never be true.
    virtual unsigned int findSequenceByName(const std::string& name) const = 0;
    virtual unsigned int findSequenceByProperty(const std::string& key,
                                                const std::string& value) const = 0;
    // Returns a new string on each call. Loops over many columns that hold the concrete type can
    // use fillColumn with one buffer instead.
    virtual std::string getColumn(unsigned long col) const = 0;
    virtual unsigned long getLength() const = 0;
    virtual const std::string& getName(unsigned int row) const = 0;
    virtual double getScore() const = 0;
    virtual void setScore(double score) = 0;
    virtual unsigned long getReferenceSequenceStartCol() const = 0;
    virtual void setReferenceSequenceStartCol(unsigned long col) = 0;
    virtual unsigned int getReferenceSequenceId() const = 0;
    virtual void setReferenceSequenceId(unsigned int id) = 0;
    virtual const std::vector<std::string>& getNames() const = 0;
    // Returns the row's text by value, so the caller may change the result without touching the
    // alignment; getSequences() gives the stored texts without that copy.
    virtual std::string getSequence(unsigned int row) const = 0;
    virtual const std::vector<std::string>& getSequences() const = 0;
    virtual const properties_type& getSequenceProperties(unsigned int row) const = 0;
    virtual std::string getSequenceProperty(unsigned int row, const std::string& key) const = 0;
    virtual void setSequenceProperty(unsigned int row, const std::string& key,
                                     const std::string& value) = 0;
    virtual bool hasEvenLengths() const = 0;
    virtual void insertGap(unsigned long col) = 0;
    virtual bool isCompressed() const = 0;
    virtual bool isGapColumn(unsigned long col) const = 0;
    virtual void normalizeGap() = 0;
    virtual std::vector<std::string> propertyValues(const std::string& key) const = 0;
    virtual void prune(unsigned long start, unsigned long length) = 0;
    virtual void randomShuffle() = 0;
    virtual void randomShuffleColumns(bool keepFirstRow) = 0;
    virtual void randomShuffleColumnsGapPreserving(bool keepFirstRow) = 0;
    // The header includes only <iosfwd>, so a source file that really reads or writes through
    // these streams has to include the full stream header itself.
    virtual void readFasta(std::istream& is) = 0;
    virtual void removeAllProperties() = 0;
    virtual void removeSequence(unsigned int row) = 0;
    virtual void replace(char from, char to) = 0;
    virtual void setColumn(const std::string& column, unsigned long col) = 0;
    virtual void setName(const std::string& name, unsigned int row) = 0;
    // The new text comes first and the row last, as in setName and setColumn, while
    // setSequenceProperty takes the row first.
    virtual void setSequence(const std::string& sequence, const std::string& name,
                             unsigned int row) = 0;
    virtual void setSequence(const std::string& sequence, unsigned int row) = 0;
    virtual unsigned int size() const = 0;
    virtual void swapSequences(unsigned int a, unsigned int b) = 0;
    virtual void transformReverseComplement() = 0;
    virtual void uncompress() = 0;
    virtual void upperCaseSequences() = 0;
    virtual bool validate() const = 0;
    virtual void writeFasta(std::ostream& os) const = 0;
    virtual void writeProperties(std::ostream& os) const = 0;
};

// The only implementation: rows held as plain strings, row-wise (the compressed state is never
// switched on). A value type: copies take every field.
class SimpleSequenceAlignment : public SequenceAlignment {
public:
    // The flag, the two reference fields and the score have no initializers in the class, so a
    // constructor has to set them or they hold indeterminate values; the vectors start empty by
    // themselves.
    SimpleSequenceAlignment();
    // A field added to the class must be covered here, in the move operations and in the copying
    // assignments, or copies stop taking every field.
    SimpleSequenceAlignment(const SimpleSequenceAlignment& other);
    // Blocks are moved, not copied, when the genome alignment grows or sorts them.
    SimpleSequenceAlignment(SimpleSequenceAlignment&& other) noexcept;
    // Sorting assigns elements as well as constructing them, so both move operations are needed.
    // With noexcept on the move constructor, std::vector moves the blocks when it reallocates;
    // without it, the vector would fall back to the copy constructor.
    SimpleSequenceAlignment& operator=(SimpleSequenceAlignment&& other) noexcept;
    // A declared destructor or copy constructor keeps the compiler from generating moves, so the
    // two move operations have to be declared explicitly.
    ~SimpleSequenceAlignment() override;

    // Both overloads are overridden together: overriding one alone would hide the other from calls
    // made through this class and leave the class abstract.
    void addSequence(const std::string& sequence, const std::string& name) override;
    void addSequence(const std::string& sequence, const std::string& name,
                     const properties_type& properties) override;
    void clear() override;
    void clipAfter(unsigned int n) override;
    void collapse(unsigned int row) override;
    void compress() override;
    void countCharacters(unsigned long& residues, unsigned long& gaps) const override;
    void countCharacters(unsigned long& residues, unsigned long& gaps,
                         unsigned int row) const override;
    unsigned int countCharacter(char c) const override;
    unsigned int countDiCharacter(char c1, char c2) const override;
    void deleteColumn(unsigned long col) override;
    void deleteGapColumns() override;
    void deleteGaps() override;
    unsigned int findSequenceByName(const std::string& name) const override;
    unsigned int findSequenceByProperty(const std::string& key,
                                        const std::string& value) const override;
    std::string getColumn(unsigned long col) const override;
    // BedpeCollector takes the smaller of this and the reference row's own text size, so that a
    // column it derives lies inside both.
    unsigned long getLength() const override;
    const std::string& getName(unsigned int row) const override;
    double getScore() const override;
    void setScore(double score) override;
    unsigned long getReferenceSequenceStartCol() const override;
    void setReferenceSequenceStartCol(unsigned long col) override;
    unsigned int getReferenceSequenceId() const override;
    void setReferenceSequenceId(unsigned int id) override;
    const std::vector<std::string>& getNames() const override;
    std::string getSequence(unsigned int row) const override;
    // The reference points to storage that outlives the call, so reading a row's size, as
    // BedpeCollector does, copies no text. Don't hold it across calls that change the rows.
    const std::vector<std::string>& getSequences() const override;
    const properties_type& getSequenceProperties(unsigned int row) const override;
    // The method is const, so the lookup cannot use the map's operator[], which would insert a
    // missing key.
    std::string getSequenceProperty(unsigned int row, const std::string& key) const override;
    void setSequenceProperty(unsigned int row, const std::string& key,
                             const std::string& value) override;
    bool hasEvenLengths() const override;
    void insertGap(unsigned long col) override;
    bool isCompressed() const override;
    // Since '-' and '.' are both gaps, a column "-.-" has no residue although its characters
    // differ; a comparison with '-' alone would miss it.
    bool isGapColumn(unsigned long col) const override;
    void normalizeGap() override;
    std::vector<std::string> propertyValues(const std::string& key) const override;
    void prune(unsigned long start, unsigned long length) override;
    void randomShuffle() override;
    void randomShuffleColumns(bool keepFirstRow) override;
    void randomShuffleColumnsGapPreserving(bool keepFirstRow) override;
    void readFasta(std::istream& is) override;
    void removeAllProperties() override;
    void removeSequence(unsigned int row) override;
    void replace(char from, char to) override;
    void setColumn(const std::string& column, unsigned long col) override;
    void setName(const std::string& name, unsigned int row) override;
    void setSequence(const std::string& sequence, const std::string& name,
                     unsigned int row) override;
    void setSequence(const std::string& sequence, unsigned int row) override;
    // Rows run from 0 to size() - 1. BedpeCollector compares a block's reference row with this
    // before it indexes getSequences(), and skips the block when the row is out of range.
    unsigned int size() const override;
    void swapSequences(unsigned int a, unsigned int b) override;
    // NucleotideTools::dnaComplement gives only half of a reverse complement: it turns "AACG" into
    // "TTGC", which must still be reversed to "CGTT". It also leaves lower case letters and U as
    // they are.
    void transformReverseComplement() override;
    void uncompress() override;
    void upperCaseSequences() override;
    bool validate() const override;
    void writeFasta(std::ostream& os) const override;
    void writeProperties(std::ostream& os) const override;

    virtual SimpleSequenceAlignment& operator=(const SimpleSequenceAlignment& other);
    // The overload is chosen by the argument's static type: a SimpleSequenceAlignment passed as a
    // SequenceAlignment reference comes here, not to the overload above.
    virtual SimpleSequenceAlignment& operator=(const SequenceAlignment& other);
    virtual void copy(const SimpleSequenceAlignment& other);
    // Through this argument type only the interface's accessors can be reached, not the private
    // fields, so the rows, names and properties have to come from the public getters.
    virtual void copy(const SequenceAlignment& other);
    virtual bool isFastaChar(char c) const;
    virtual void randomShuffleColumnGapPreserving(unsigned long col, bool keepFirstRow);
    virtual void randomShuffleHoriz();

    // Hot-path access without copies: the character of a row at a column (caller keeps both in
    // range), and the column written into a caller's buffer (one character per row).
    char getChar(unsigned int row, unsigned long col) const { return sequences[row][col]; }
    // For rows "AC-", "AG-" and "A-T", column 1 gives "CG-". A caller that passes the same string
    // for each column lets its capacity be reused.
    void fillColumn(unsigned long col, std::string& column) const;
    // Appends a row taking over the caller's strings (the reader's path: nothing is copied).
    void addSequenceMoved(std::string&& sequence, std::string&& name,
                          properties_type&& properties);
    // Moves the row texts into spare (their storage can serve the next block) and clears the
    // alignment as clear() does.
    void releaseSequences(std::vector<std::string>& spare);

private:
    // getChar does not look at this flag: it reads sequences[row][col] directly, which is right
    // only while rows are stored as plain text.
    bool compressed;
    // This, names and properties are parallel, with one entry per row at the same index, so
    // adding, removing or swapping a row must change all three. The type does not force equal text
    // lengths, and getChar checks no bounds, so a column valid in one row may lie past the end of
    // another.
    std::vector<std::string> sequences;
    std::vector<std::string> names;
    std::vector<properties_type> properties;
    std::vector<std::string> columns;
    unsigned int referenceSequenceId;
    unsigned long referenceSequenceStartCol;
    double score;
};

// Complement of nucleotide text.
class NucleotideTools {
public:
    // A<->T and C<->G exchanged; every other character (lower case, U, N, gaps) copied; not
    // reversed.
    static std::string dnaComplement(const std::string& text);
};
