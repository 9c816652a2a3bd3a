// Calls one store function from the command line, for tests that watch a whole process
// (fault injection, valgrind). Prints the result code, then the value read, if any.
//   store_op get-int|get-buf|set-int|set-buf|get-gps|set-gps NAME [ARG]
#include <cstdio>
#include <cstring>
#include <string_view>
#include <talloc.h>

#include "decimal.h"
#include "trelbts_par.h"

int main(int argc, char **argv)
{
	if (argc < 3)
		return 2;
	const std::string_view op = argv[1];
	const int par = get_string_value(trelbts_par_names, argv[2]);
	const char *arg = argc > 3 ? argv[3] : "";
	if (par < 0)
		return 2;
	void *ctx = talloc_new(nullptr);
	int rc = -1;
	if (op == "get-int") {
		int32_t v = 0;
		rc = trelbts_par_get_int(par, &v);
		std::printf(rc == 0 ? "%d %d\n" : "%d\n", rc, static_cast<int>(v));
	} else if (op == "set-int") {
		int32_t v = 0;
		if (!trelbts::parse_decimal(arg, v))
			return 2;
		std::printf("%d\n", trelbts_par_set_int(par, v));
	} else if (op == "get-buf") {
		char buf[256];
		rc = trelbts_par_get_buf(par, buf, sizeof buf);
		std::printf(rc >= 0 ? "%d %.*s\n" : "%d\n", rc, rc, buf);
	} else if (op == "set-buf") {
		std::printf("%d\n", trelbts_par_set_buf(par, arg, std::strlen(arg)));
	} else if (op == "get-gps") {
		long v = 0;
		rc = trelbts_par_get_gps_fix(ctx, &v);
		std::printf(rc == 0 ? "%d %ld\n" : "%d\n", rc, v);
	} else if (op == "set-gps") {
		long v = 0;
		if (!trelbts::parse_decimal(arg, v))
			return 2;
		std::printf("%d\n", trelbts_par_set_gps_fix(ctx, v));
	} else {
		return 2;
	}
	talloc_free(ctx);
	return 0;
}
