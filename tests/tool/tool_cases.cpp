// SPDX-License-Identifier: MIT
#include "tool_cases.h"

namespace tool_tests {

// Runs the tool on scratch parameter files and compares what it did with what a case expects, and
// builds expected texts and files from the parameter catalogue. Both check() overloads put a
// case's files down, run the tool, then compare output, status and the files left behind. A
// tool_case carries its texts in the row, while a kept_case goes through expect_kept(), which
// finds its expected files by kept_name(). make_listed() fills the shared table listed, and
// board(), dump() and loaded_board() all read that table, so the files a run starts from and the
// text expected of it agree.
void check(const tool_case &c, out stdout_to, const char *stdin_from, unsigned closed)
{
	SCOPED_TRACE(c.what);
	// An entry without bytes is not written, so the file stays absent; board() relies on this when
	// a bad entry stands for a missing file.
	for (const auto &f : c.before)
		if (f.bytes)
			scratch::put(f.name, *f.bytes);
	result r = tool(c.args, stdout_to, launcher(), stdin_from, closed, hang_ms);
	std::string err = c.err;
	// Behind a launcher the tool sees its full path as its name, on every line it starts.
	const std::string_view name = "trelbts-util: ";
	// Without a launcher the loop is skipped and the row's text is compared as written. Otherwise
	// line is the offset at which a line of err starts.
	for (std::size_t line = 0; !launcher().empty() && line < err.size();) {
		// Only the 12 characters of "trelbts-util" are replaced: name has 14, and the ": " after
		// them stays. A match further along a line is left alone.
		if (err.compare(line, name.size(), name) == 0)
			err.replace(line, name.size() - 2, TRELBTS_TOOL);
		// Searched after the replacement, which may change the length of err, so end is an offset
		// into the changed text. A last line without a newline sets line to the size and ends the
		// loop.
		const std::size_t end = err.find('\n', line);
		line = end == std::string::npos ? err.size() : end + 1;
	}
	EXPECT_EQ(r.out, c.out);
	EXPECT_EQ(r.err, err);
	EXPECT_EQ(r.status, c.status);
	// An entry without bytes expects the file to be missing, which differs from an empty file.
	for (const auto &f : c.after)
		EXPECT_EQ(scratch::get(f.name), f.bytes) << f.name;
}

namespace {

// A fixture's words in lower case, joined by '_': FileOnStdin, file_on_stdin.
std::string kept_area(const std::string &fixture)
{
	std::string area;
	// FileOnStdin becomes file_on_stdin: the first capital gets no '_' because area is still
	// empty. Each later capital starts a word, so a run such as GPS would become g_p_s. The casts
	// keep a negative char from reaching isupper and tolower, where it is undefined.
	for (const char ch : fixture) {
		if (std::isupper(static_cast<unsigned char>(ch)) && !area.empty())
			area += '_';
		area += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
	}
	return area;
}

} // namespace

expected::placeholders placeholders()
{
	return {{scratch::dir.string(), "@SCRATCH_DIR@"}, {TRELBTS_VERSION, "@PROJECT_VERSION@"}};
}

std::string kept_name(const char *what)
{
	// Null when no test is running, so this must be called from within a test.
	const testing::TestInfo *t = testing::UnitTest::GetInstance()->current_test_info();
	const std::string suite = t->test_suite_name(), test = t->name();
	// INSTANTIATION/Fixture and TestName/ROW, or Fixture and TestName.
	const std::size_t slash = suite.find('/');
	// A TEST_F has no '/' in its suite name. Test Reads of fixture FileOnStdin with what "no
	// value" gives file_on_stdin/FileOnStdin/Reads/no_value; the last part keeps several cases of
	// one test apart.
	if (slash == std::string::npos)
		return kept_area(suite) + "/" + suite + "/" + test + "/" + test_name(what);
	// Suite Bad/FileOnStdin with test Runs/no_value gives file_on_stdin/Bad/no_value. Here what is
	// not used, as the row's name is already in the test's name. The name before the '/' is
	// dropped, so two TEST_P bodies on one fixture would share their expected files.
	return kept_area(suite.substr(slash + 1)) + "/" + suite.substr(0, slash) + "/" +
	       test.substr(test.find('/') + 1);
}
std::string as_plain(std::string err)
{
	// Goes the other way from check() on a tool_case, which rewrites the expected text: kept files
	// hold the plain name, so here the real output is changed. Only the start of a line counts,
	// and a path quoted later in it stays.
	const std::string full = std::string(TRELBTS_TOOL) + ": ";
	for (std::size_t line = 0; !launcher().empty() && line < err.size();) {
		if (err.compare(line, full.size(), full) == 0)
			err.replace(line, full.size(), "trelbts-util: ");
		const std::size_t end = err.find('\n', line);
		line = end == std::string::npos ? err.size() : end + 1;
	}
	return err;
}

void expect_kept(const result &r, const std::string &name)
{
	// Both are EXPECT, not ASSERT, so a wrong stdout does not hide a wrong stderr.
	EXPECT_TRUE(expected::matches(name + ".out", r.out, placeholders()));
	EXPECT_TRUE(expected::matches_or_none(name + ".err", as_plain(r.err), placeholders()));
}

void check(const kept_case &c, out stdout_to, const char *stdin_from, unsigned closed)
{
	SCOPED_TRACE(c.what);
	for (const auto &f : c.before)
		if (f.bytes)
			scratch::put(f.name, *f.bytes);
	const result r = tool(c.args, stdout_to, launcher(), stdin_from, closed, hang_ms);
	expect_kept(r, kept_name(c.what));
	EXPECT_EQ(r.status, c.status);
	for (const auto &f : c.after)
		EXPECT_EQ(scratch::get(f.name), f.bytes) << f.name;
}

std::string test_name(const char *what)
{
	std::string s;
	// GoogleTest accepts only letters, digits and '_' in a parameterized test's name, so "--re is
	// read" becomes __re_is_read. Names must also be unique within an instantiation, so two labels
	// of one table may not differ in punctuation alone.
	for (const char *p = what; *p; ++p)
		s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
	return s;
}

std::string case_name(const testing::TestParamInfo<tool_case> &i)
{
	return test_name(i.param.what);
}

std::string kept_case_name(const testing::TestParamInfo<kept_case> &i)
{
	return test_name(i.param.what);
}

std::vector<const char *> int_names()
{
	std::vector<const char *> names;
	// The catalogue ends at an entry with a null name. The pointers collected are the catalogue's
	// own, not copies of the strings.
	for (const trelbts_value_name *p = trelbts_par_names; p->name; ++p)
		if (trelbts_par_is_int(p->value))
			names.push_back(p->name);
	return names;
}

std::string json_names()
{
	std::string s;
	// Names go in unescaped, so they must hold no character that JSON would need escaped.
	for (const trelbts_value_name *p = trelbts_par_names; p->name; ++p)
		s += std::string(s.empty() ? "" : ",") + '"' + p->name + '"';
	return s;
}

std::string help()
{
	std::string s = msg::usage;
	for (const char *name : int_names())
		s += text(msg::help_name, name);
	return s;
}

std::vector<file> board(const std::vector<file> &bad)
{
	std::vector<file> files;
	// These parameters are not in listed, so the loop below would leave them out. They get a
	// readable number, though dump() expects no line for them.
	for (const trelbts_value_name *p = trelbts_par_names; p->name; ++p)
		if (!trelbts_par_is_int(p->value))
			files.push_back({p->name, "5"});
	for (const auto &[name, value] : listed) {
		file f{name, value};
		// Entries match by text, as the pointers may differ. If bad names a parameter twice the
		// last entry wins, and a name that is not in listed has no effect.
		for (const auto &b : bad)
			if (std::strcmp(b.name, name) == 0)
				f = b;
		files.push_back(f);
	}
	return files;
}

std::string dump(const std::vector<file> &bad, bool fails)
{
	std::string out;
	for (const auto &[name, value] : listed) {
		// Being named in bad is what counts here; the bytes given there are not looked at.
		bool good = true;
		for (const auto &b : bad)
			good = good && std::strcmp(b.name, name) != 0;
		if (good != fails)
			out += std::string(name) + "=" + value + "\n";
	}
	return out;
}

std::vector<file> loaded_board()
{
	// Leaves out the parameters that -h does not list, which board() adds, since a dump holds no
	// value for them.
	std::vector<file> f;
	for (const auto &l : listed)
		f.push_back({l.first, l.second});
	return f;
}

std::vector<std::pair<const char *, std::string>> make_listed()
{
	// Tests spell some of these values out, such as 1234567 for a read of serial-nr, so a change
	// here must be made there too. A name that the catalogue lacks is simply never matched.
	const std::pair<const char *, const char *> named[] = {{"temp-supply-max", "85"},
							       {"temp-pa-max", "-1"},
							       {"vswr-max", "7"},
							       {"serial-nr", "1234567"},
							       {"boot-count", "3"}};
	const char *const others[] = {"90",	    "95",	   "-40", "0",	 "65535",
				      "2147483647", "-2147483648", "254", "1000"};
	std::vector<std::pair<const char *, std::string>> l;
	// Counts only the parameters that take a value from others, so the named ones use none up.
	std::size_t next = 0;
	for (const char *name : int_names()) {
		const char *v = nullptr;
		for (const auto &[n, value] : named)
			if (std::strcmp(n, name) == 0)
				v = value;
		// next++ is evaluated only when v is null. With nine values in others, the tenth unnamed
		// parameter gets "90" again.
		l.emplace_back(name, v ? v : others[next++ % std::size(others)]);
	}
	return l;
}

} // namespace tool_tests
