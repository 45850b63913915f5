#pragma once
#include "SQLKit/SchemaCompare/CompareKey.h"
#include "SQLKit/SchemaCompare/CompareObject.h"
#include "SQLKit/SchemaCompare/SchemaComparison.h"
#include "SQLKit/SchemaDeploy/SchemaDeployOptions.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <unordered_set>
#include <vector>

namespace orvek {

// The deployment script of a comparison: one transaction over guarded batches that brings the
// target in line with the source. Changes that lose data stay as comment lines.
namespace SchemaDeployer {

using KeySet = std::unordered_set<CompareKey, CompareKeyHash>;

// Every batch after the first opens with it: after a failed batch it rolls back what is left of
// the transaction and switches execution off for the rest of the script.
extern const QString guardLine;
// Stands for a statement that can't be shown safely as comment lines.
extern const QString leftOutLine;

// The lines of one script as it grows.
struct Script {
    QStringList lines;
    int batchCount = 0;
    // The statements as one batch (guarded unless first); nothing for an empty list.
    void batch(const QStringList& statements);
    // A statement that must stand alone in its batch, after its comment lines.
    void ownBatch(const QString& statement, const QStringList& comments = {});
};

QString script(const SchemaComparison& comparison, const KeySet& checked, const SchemaDeployOptions& options);

// The statement as "-- " lines, or the one left-out line when a line break in it can't be shown
// safely (an odd line break, or a token spanning lines).
QStringList commentedOut(QStringView statement);
// CR, NEL, LS, PS, VT or FF anywhere in the text.
bool hasOddLineBreak(QStringView text);
// DROP <kind> IF EXISTS <quoted name>;
QString dropStatement(const CompareObject& object);
// The objects in creation order: each after the objects of the list it references; a cycle
// places the first unplaced object in sorted order.
std::vector<CompareObject> moduleOrder(const std::vector<CompareObject>& objects);
// An integer text, or an integer with a point and zeros cut at the point; else none.
std::optional<QString> number(const std::optional<QString>& text);
// The lines that bring the target sequence in line with the source.
QStringList alterSequence(const CompareObject& source, const CompareObject& target);

} // namespace SchemaDeployer

} // namespace orvek
