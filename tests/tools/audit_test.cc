// The audit commands as a lab uses them: fingerprint, new --audit, edits
// with --reason, history, verify and audit start, by exit status and
// output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/tool_process.h"

namespace {

using test_support::ReadBytes;
using test_support::ScratchFolder;
using test_support::WriteBytes;

// The stored path with the '=' that `set` expects; a test appends the value, so "45" makes the
// whole assignment.
constexpr char kRunTime[] = "VelMarisPumpInitialConditions/RunTime=";

// Gives each test a fresh method in a folder of its own, with a trail that already holds one
// record, the one `new --audit` writes. A test's first recorded edit is therefore record 2.
class AuditToolTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so tests may take the method and its
  // first record as given.
  void SetUp() override {
    m_Method = m_Folder.File("m.vmm");
    m_Trail = m_Method + ".audit";
    ToolRun run = RunTool({"new", m_Method, "--audit", "--reason", "validated for QC"});
    ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  }

  // The hash of the newest record, with its "sha256:" prefix and without the newline that ends the
  // output.
  std::string Head() {
    ToolRun run = RunTool({"history", m_Method, "--head"});
    EXPECT_EQ(run.m_Status, 0) << run.m_Err;
    return run.m_Out.substr(0, run.m_Out.size() - 1);
  }

  // Declared as a member so that the folder is made before SetUp builds paths in it and is removed
  // only when the test is over.
  ScratchFolder m_Folder;
  std::string m_Method;
  std::string m_Trail;
};

TEST_F(AuditToolTest, FingerprintPrintsAsSha256sumAndFailsForAFileItCannotRead) {
  const std::string copy = m_Folder.File("copy.vmm");
  ASSERT_TRUE(WriteBytes(copy, ReadBytes(m_Method)));
  ToolRun run = RunTool({"fingerprint", m_Method, copy});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  // Each of the two lines is 64 hex digits, two blanks, the path and a newline; the final 2 counts
  // the newlines.
  ASSERT_EQ(run.m_Out.size(), 2 * (64 + 2) + m_Method.size() + copy.size() + 2);
  const std::string hex = run.m_Out.substr(0, 64);
  EXPECT_EQ(run.m_Out, hex + "  " + m_Method + "\n" + hex + "  " + copy + "\n");
  const std::string missing = m_Folder.File("missing.vmm");
  // The missing file is named first, so the line printed for m_Method shows that one unreadable
  // file sets the exit status but does not stop the others.
  run = RunTool({"fingerprint", missing, m_Method});
  EXPECT_EQ(run.m_Status, 3);
  EXPECT_EQ(run.m_Out, hex + "  " + m_Method + "\n");
  EXPECT_NE(run.m_Err.find(missing), std::string::npos) << run.m_Err;
  // The same stored values, the same print: a method made again alike.
  const std::string again = m_Folder.File("again.vmm");
  // Made without --audit and under another name, so an equal fingerprint shows that neither the
  // trail nor the path goes into it.
  ASSERT_EQ(RunTool({"new", again}).m_Status, 0);
  EXPECT_EQ(RunTool({"fingerprint", again}).m_Out.substr(0, 64), hex);
}

TEST_F(AuditToolTest, EditsAreRecordedAndReadBack) {
  ToolRun run = RunTool({"set", m_Method, std::string(kRunTime) + "45", "--reason",
                         "longer wash"});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  run = RunTool({"gradient", m_Method, "add", "time=7.5", "B=40", "--reason", "step"});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;

  run = RunTool({"history", m_Method});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  EXPECT_NE(run.m_Out.find("  new --audit  \"validated for QC\"\n"), std::string::npos)
      << run.m_Out;
  // The header and the change are matched as one string, so the change must stand directly below
  // its own edit. The value given as 45 is printed as 45.0.
  EXPECT_NE(run.m_Out.find("  set  \"longer wash\"\n"
                           "    VelMarisPumpInitialConditions/RunTime: 1.0 \xE2\x86\x92 45.0\n"),
            std::string::npos)
      << run.m_Out;
  EXPECT_NE(run.m_Out.find("    VelMarisPumpGradient/Gradient Table/Gradient Array/0: "
                           "row added at 7.5 min: {Gradient Time: 7.5, "),
            std::string::npos)
      << run.m_Out;

  run = RunTool({"history", m_Method, "--json"});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  const nlohmann::json records = nlohmann::json::parse(run.m_Out);
  // In order: the new method, the set and the gradient row. The JSON array counts from 0, so the
  // set is records[1].
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1]["reason"], "longer wash");
  EXPECT_EQ(records[1]["changes"][0]["new"], "45.0");
  // An added row has no earlier value, so "old" is null rather than an empty text, and "at"
  // carries the time of the row as text.
  EXPECT_TRUE(records[2]["changes"][0]["old"].is_null());
  EXPECT_EQ(records[2]["changes"][0]["at"], "7.5");
  const std::string head = Head();
  // The head is the hash of the last record, which ties the JSON history to what `history --head`
  // prints.
  EXPECT_EQ(records[2]["hash"], head);

  run = RunTool({"verify", m_Method});
  EXPECT_EQ(run.m_Status, 0) << run.m_Out;
  EXPECT_EQ(run.m_Out, m_Method + ": ok (3 records, head " + head + ")\n");
  // Cuts off the seven characters of "sha256:", so that --expect-head is tried with the bare
  // digits.
  run = RunTool({"verify", "--json", "--expect-head", head.substr(7), m_Method});
  EXPECT_EQ(run.m_Status, 0) << run.m_Out;
  const nlohmann::json verdict = nlohmann::json::parse(run.m_Out);
  EXPECT_EQ(verdict["ok"], true);
  EXPECT_EQ(verdict["records"], 3);
  // The verdict carries the "sha256:" prefix while the fingerprint command prints bare digits, so
  // the prefix is added before comparing.
  EXPECT_EQ(verdict["fingerprint"],
            "sha256:" + RunTool({"fingerprint", m_Method}).m_Out.substr(0, 64));
}

// Pins the statuses a script can branch on: 0 for a method that verifies, 1 for one that does not,
// 2 for an argument that makes no sense and 3 for a command that could not do its work.
TEST_F(AuditToolTest, VerifyExitStatuses) {
  const std::string plain = m_Folder.File("plain.vmm");
  ASSERT_EQ(RunTool({"new", plain}).m_Status, 0);
  struct Case {
    std::vector<std::string> m_Arguments;
    int m_Status;
    std::string m_Says;
  };
  const std::string missing = m_Folder.File("missing.vmm");
  // Where two files are given, one of them verifies, so the status must come from the other,
  // whether it stands first or last. The 64 a's have the form of a head but match no record here,
  // which is a failed check (1); "xyz" is not a head at all, which is a usage error (2).
  const Case cases[] = {
      {{"verify", m_Method}, 0, ": ok (1 record, head sha256:"},
      {{"verify", m_Method, plain}, 1, plain + ": has no audit trail\n"},
      {{"verify", missing, m_Method}, 3, missing + ": "},
      {{"verify", "--expect-head", std::string(64, 'a'), m_Method}, 1, "is not the expected"},
      {{"verify", "--expect-head", "xyz", m_Method}, 2, "is not a head"},
      {{"audit", "start", m_Method}, 3, "has an audit trail already"},
      {{"history", plain}, 3, "has no audit trail"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.m_Arguments);
    EXPECT_EQ(run.m_Status, c.m_Status) << c.m_Arguments[0] << " " << c.m_Arguments.back()
                                        << "\n" << run.m_Out << run.m_Err;
    // Both streams are searched together, so the table pins the wording and not which stream
    // carries it.
    EXPECT_NE((run.m_Out + run.m_Err).find(c.m_Says), std::string::npos)
        << run.m_Out << run.m_Err;
  }
  // A trail started on an existing method.
  ToolRun run = RunTool({"audit", "start", plain, "--reason", "into the trail"});
  // Has to follow the table, whose cases need plain.vmm to be without a trail.
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  EXPECT_EQ(RunTool({"verify", plain}).m_Status, 0);
}

TEST_F(AuditToolTest, AReasonTheConfigurationRequiresAndAChangeOutsideTheTrail) {
  const std::string registry = m_Folder.File("line.reg");
  ASSERT_EQ(RunTool({"config", "init", registry}).m_Status, 0);
  // The setting is kept in line.reg, so it binds only the runs below that pass --registry with
  // that file.
  ToolRun run = RunTool({"--registry", registry, "config", "set", "Audit Reason Required", "10"});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  // The bytes of both files before the refused edits, to show that a refusal touches neither.
  const std::string method = ReadBytes(m_Method);
  const std::string trail = ReadBytes(m_Trail);
  // No reason, a reason of nine characters ("too short", one below the ten required), and a
  // gradient edit without one, so that the rule is seen to hold for more than `set`.
  for (const std::vector<std::string>& edit :
       {std::vector<std::string>{"set", m_Method, std::string(kRunTime) + "2"},
        std::vector<std::string>{"set", m_Method, std::string(kRunTime) + "2", "--reason",
                                 "too short"},
        std::vector<std::string>{"gradient", m_Method, "add", "time=1"}}) {
    std::vector<std::string> arguments = {"--registry", registry};
    arguments.insert(arguments.end(), edit.begin(), edit.end());
    run = RunTool(arguments);
    EXPECT_EQ(run.m_Status, 2) << run.m_Err;
    EXPECT_NE(run.m_Err.find("reason"), std::string::npos) << run.m_Err;
    EXPECT_EQ(ReadBytes(m_Method), method);
    EXPECT_EQ(ReadBytes(m_Trail), trail);
  }
  // The same edit as the first refused one, now with a reason of 15 characters, so only the reason
  // can have made the difference.
  run = RunTool({"--registry", registry, "set", m_Method, std::string(kRunTime) + "2",
                 "--reason", "long enough now"});
  EXPECT_EQ(run.m_Status, 0) << run.m_Err;

  // The method replaced behind the trail's back.
  const std::string other = m_Folder.File("other.vmm");
  ASSERT_EQ(RunTool({"new", other}).m_Status, 0);
  // other.vmm has no trail, so this edit needs no reason. The value 9 makes its content differ
  // from the last state recorded for m_Method.
  ASSERT_EQ(RunTool({"set", other, std::string(kRunTime) + "9"}).m_Status, 0);
  // Only the method's bytes are replaced; the trail beside it still ends at the earlier state.
  ASSERT_TRUE(WriteBytes(m_Method, ReadBytes(other)));
  run = RunTool({"verify", m_Method});
  EXPECT_EQ(run.m_Status, 1);
  EXPECT_NE(run.m_Out.find("changed outside its audit trail: fingerprint sha256:"),
            std::string::npos)
      << run.m_Out;
  const std::string outside_trail = ReadBytes(m_Trail);
  // A reason alone does not get an edit past the mismatch: the status is 3, not the 2 of a missing
  // reason.
  run = RunTool({"set", m_Method, std::string(kRunTime) + "3", "--reason", "x"});
  EXPECT_EQ(run.m_Status, 3);
  EXPECT_NE(run.m_Err.find("changed outside its audit trail"), std::string::npos);
  // No --registry here, so it is --force itself that asks for a reason, whatever the configuration
  // says.
  run = RunTool({"set", m_Method, std::string(kRunTime) + "3", "--force"});
  EXPECT_EQ(run.m_Status, 2) << run.m_Err;
  // Compared after both refusals, so neither the plain nor the forced attempt may have added a
  // record.
  EXPECT_EQ(ReadBytes(m_Trail), outside_trail);
  // With both --force and a reason the edit is recorded, and the trail ends at the file's state
  // again, so verify passes below. The history keeps a note that the edit was forced.
  run = RunTool({"set", m_Method, std::string(kRunTime) + "3", "--force", "--reason",
                 "restored from the validated copy"});
  EXPECT_EQ(run.m_Status, 0) << run.m_Err;
  run = RunTool({"verify", m_Method});
  EXPECT_EQ(run.m_Status, 0) << run.m_Out;
  run = RunTool({"history", m_Method});
  EXPECT_NE(run.m_Out.find("forced over a change outside the trail"), std::string::npos)
      << run.m_Out;
}

TEST_F(AuditToolTest, PrintoutsSayWhereTheFileStands) {
  ASSERT_EQ(RunTool({"set", m_Method, std::string(kRunTime) + "5", "--reason", "r5"}).m_Status, 0);
  const std::string plain_report = RunTool({"report", m_Method}).m_Out;
  ToolRun run = RunTool({"report", "--fingerprint", m_Method});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  // The report itself byte for byte, where it stands after it.
  ASSERT_EQ(run.m_Out.compare(0, plain_report.size(), plain_report), 0);
  const std::string hex = RunTool({"fingerprint", m_Method}).m_Out.substr(0, 64);
  // What follows the plain report. The assertion above has shown that the output begins with that
  // report, so the cut falls exactly at its end.
  const std::string standing = run.m_Out.substr(plain_report.size());
  // Position 0, not merely found: the fingerprint must be the first thing after the report.
  EXPECT_EQ(standing.find("Fingerprint:\tsha256:" + hex + "\n"), 0u) << standing;
  // Record 1 is the one from SetUp, so the set at the top of this test is record 2.
  EXPECT_NE(standing.find("Last recorded change:\trecord 2, "), std::string::npos) << standing;
  EXPECT_NE(standing.find(", set: \"r5\"\n"), std::string::npos) << standing;
  EXPECT_NE(standing.find("State:\tthe file is the last recorded state\n"), std::string::npos);

  // Run without --fingerprint: the HTML report carries these rows unasked.
  run = RunTool({"report", "--html", m_Method});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  EXPECT_NE(run.m_Out.find("<tr><th>Fingerprint</th><td>sha256:" + hex + "</td></tr>"),
            std::string::npos);
  EXPECT_NE(run.m_Out.find("<td>the file is the last recorded state</td>"), std::string::npos);

  // Changed outside the trail: the printout says so.
  const std::string other = m_Folder.File("other.vmm");
  ASSERT_EQ(RunTool({"new", other}).m_Status, 0);
  ASSERT_EQ(RunTool({"set", other, std::string(kRunTime) + "9"}).m_Status, 0);
  // Puts content under m_Method that its trail never recorded, while the trail file stays as it
  // was.
  ASSERT_TRUE(WriteBytes(m_Method, ReadBytes(other)));
  run = RunTool({"report", "--fingerprint", m_Method});
  EXPECT_NE(run.m_Out.find("State:\tNOT the last recorded state: changed outside its audit "
                           "trail"),
            std::string::npos)
      << run.m_Out.substr(plain_report.size());
  // other.vmm holds the same bytes as m_Method now but has no trail beside it, so the printout
  // says none instead of reporting a mismatch.
  run = RunTool({"report", "--fingerprint", other});
  EXPECT_NE(run.m_Out.find("Audit trail:\tnone\n"), std::string::npos);
}

TEST_F(AuditToolTest, ImportOverAMethodWithATrailIsRecorded) {
  const std::string json = m_Folder.File("m.json");
  ASSERT_EQ(RunTool({"set", m_Method, std::string(kRunTime) + "5", "--reason", "r"}).m_Status, 0);
  // Exported while RunTime is 5. The next edit moves it to 6, so that importing this file is a
  // real change and not a repeat of the current state.
  ASSERT_TRUE(WriteBytes(json, RunTool({"show", "--json", m_Method}).m_Out));
  ASSERT_EQ(RunTool({"set", m_Method, std::string(kRunTime) + "6", "--reason", "r"}).m_Status, 0);
  // The target exists already and has a trail, so the import is given both --force and a reason.
  ToolRun run = RunTool({"import", json, m_Method, "--force", "--reason", "back to 5"});
  ASSERT_EQ(run.m_Status, 0) << run.m_Err;
  run = RunTool({"history", m_Method});
  // The import is recorded as a change from the method's present value, 6.0 to 5.0, just as an
  // edit by `set` would be.
  EXPECT_NE(run.m_Out.find("  import  \"back to 5\"\n"
                           "    VelMarisPumpInitialConditions/RunTime: 6.0 \xE2\x86\x92 5.0\n"),
            std::string::npos)
      << run.m_Out;
  // The trail must go on across the import, ending at the state the import wrote.
  EXPECT_EQ(RunTool({"verify", m_Method}).m_Status, 0);
}

}  // namespace
