// The large inputs the window must take without a long turn: a showplan file of about 9 MB with
// 50,000 operators (a UNION ALL of many small branches under deep nested-loops chains, as generated
// reporting queries produce), a plan of very many small statements, and a script of about 10 MB
// on one line (a generated INSERT).
#pragma once
#include <string>

namespace orvek::LargeInputs {

namespace detail {

inline void relOpOpen(std::string& out, int& id, const char* physical, const char* logical) {
    const int n = id++;
    out += "<RelOp NodeId=\"";
    out += std::to_string(n);
    out += "\" PhysicalOp=\"";
    out += physical;
    out += "\" LogicalOp=\"";
    out += logical;
    out += "\" EstimateRows=\"";
    out += std::to_string(1 + n % 977);
    out += "\" EstimatedTotalSubtreeCost=\"0.00";
    out += std::to_string(1000 + n % 9000);
    out += "\">";
}

inline void seek(std::string& out, int& id) {
    const int table = id % 37;
    relOpOpen(out, id, "Index Seek", "Index Seek");
    out += "<IndexScan><Object Table=\"[Table";
    out += std::to_string(table);
    out += "]\" Index=\"[IX_Key]\" /></IndexScan></RelOp>";
}

// A nested-loops chain `joins` deep: each join's outer input is the next join, its inner a seek.
inline void chain(std::string& out, int& id, int joins) {
    if (joins == 0) {
        seek(out, id);
        return;
    }
    relOpOpen(out, id, "Nested Loops", "Inner Join");
    out += "<NestedLoops Optimized=\"0\">";
    chain(out, id, joins - 1);
    seek(out, id);
    out += "</NestedLoops></RelOp>";
}

} // namespace detail

// A showplan of `branches` UNION ALL branches under one Concatenation, each a Compute Scalar over a
// nested-loops chain `joins` deep (2 * joins + 2 operators a branch).
inline std::string plan(int branches, int joins) {
    std::string out;
    out.reserve(size_t(branches) * size_t(2 * joins + 2) * 200 + 4096);
    out += "<?xml version=\"1.0\" encoding=\"utf-8\"?><ShowPlanXML "
           "xmlns=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\" Version=\"1.564\" "
           "Build=\"16.0.4125.3\"><BatchSequence><Batch><Statements><StmtSimple StatementCompId=\"1\" "
           "StatementId=\"1\" StatementText=\"SELECT * FROM dbo.Report\" StatementType=\"SELECT\" "
           "StatementSubTreeCost=\"12.5\"><QueryPlan DegreeOfParallelism=\"1\" CachedPlanSize=\"9000\">";
    int id = 0;
    detail::relOpOpen(out, id, "Concatenation", "Concatenation");
    out += "<Concat><DefinedValues />";
    for (int b = 0; b < branches; ++b) {
        detail::relOpOpen(out, id, "Compute Scalar", "Compute Scalar");
        out += "<ComputeScalar><DefinedValues />";
        detail::chain(out, id, joins);
        out += "</ComputeScalar></RelOp>";
    }
    out += "</Concat></RelOp></QueryPlan></StmtSimple></Statements></Batch></BatchSequence></ShowPlanXML>";
    return out;
}

// About 9 MB and 50,000 operators.
inline std::string largePlan() {
    return plan(2500, 9);
}

// A showplan of `count` statements, `perBatch` to a batch, as a saved plan of a long script holds:
// each statement a seek, every fifth a nested-loops join of two seeks, every seventh (a SET) none.
inline std::string statements(int count, int perBatch) {
    std::string out;
    out.reserve(size_t(count) * 420 + 4096);
    out += "<?xml version=\"1.0\" encoding=\"utf-8\"?><ShowPlanXML "
           "xmlns=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\" Version=\"1.564\" "
           "Build=\"16.0.4125.3\"><BatchSequence>";
    int id = 0;
    for (int i = 0; i < count; ++i) {
        if (i % perBatch == 0) out += "<Batch><Statements>";
        const std::string n = std::to_string(i + 1);
        out += "<StmtSimple StatementCompId=\"" + n + "\" StatementId=\"" + n + "\" ";
        if (i % 7 == 6) {
            out += "StatementText=\"SET NOCOUNT ON\" StatementType=\"SET ON/OFF\" />";
        } else {
            out += "StatementText=\"SELECT Value FROM dbo.Settings WHERE Id = " + n +
                   "\" StatementType=\"SELECT\" StatementSubTreeCost=\"0.0032831\">"
                   "<QueryPlan DegreeOfParallelism=\"1\" CachedPlanSize=\"16\">";
            id = 0;
            if (i % 5 == 0) {
                detail::relOpOpen(out, id, "Nested Loops", "Inner Join");
                out += "<NestedLoops Optimized=\"0\">";
                detail::seek(out, id);
                detail::seek(out, id);
                out += "</NestedLoops></RelOp>";
            } else {
                detail::seek(out, id);
            }
            out += "</QueryPlan></StmtSimple>";
        }
        if (i % perBatch == perBatch - 1 || i == count - 1) out += "</Statements></Batch>";
    }
    out += "</BatchSequence></ShowPlanXML>";
    return out;
}

// One INSERT of `rows` rows on a single line (about 60 bytes a row).
inline std::string oneLineScript(int rows) {
    std::string out = "INSERT INTO dbo.Events (EventID, Kind, Note, Amount) VALUES ";
    out.reserve(size_t(rows) * 64 + 64);
    for (int r = 0; r < rows; ++r) {
        if (r > 0) out += ", ";
        out += "(";
        out += std::to_string(r);
        out += ", N'kind";
        out += std::to_string(r % 17);
        out += "', 'a note about event ";
        out += std::to_string(r);
        out += "', ";
        out += std::to_string(r % 1000);
        out += ".25)";
    }
    out += ";";
    return out;
}

} // namespace orvek::LargeInputs
