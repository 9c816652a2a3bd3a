#!/bin/sh
# SPDX-License-Identifier: MIT
# The publisher against directories it must refuse or take: a symbolic link met at any step
# of the path, however the path is spelt, through openat2 and through the walk it falls
# back on where the kernel lacks it (strace feigns that); as root, directories of root's
# whose access ACL lets another user or group write, or grants nothing through its mask;
# and every signal it can hold, sent at the sync of its temporary file, which then acts
# and leaves the new file alone in the directory.
#   publisher_test.sh WORK STRACE|"" PUBLISHER
set -eu
work=$1 strace=$2 pub=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work"
umask 022
chmod 755 .
ulimit -c 0
failed=0
fail() {
	echo "FAIL: $*"
	failed=$((failed + 1))
}

# The publisher on FILE behind the words WRAP: its status in $st, its stderr in err.
publish() {
	st=0
	$wrap "$pub" "$1" 2>err || st=$?
}

# Every file of the publisher's under the work directory, sorted.
published() {
	find . -name 'trelbts.prom*' | sort | tr '\n' ' '
}

# Judges the run of case $1: status $2, stderr $3, and the publisher's files $4 (then
# removed).
judge() {
	files=$(published)
	[ "$st" = "$2" ] && [ "$(cat err)" = "$3" ] && [ "$files" = "$4" ] ||
		fail "$1: status $st, stderr '$(cat err)', files '$files'; want $2, '$3', '$4'"
	find . -name 'trelbts.prom*' -exec rm {} +
}

echo "== a link at any step of the path, however spelt: refused, nothing written"
mkdir -m 755 real real/sub other other/sub other/real plain
ln -s real nel
ln -s other/sub x
: >afile
here=$(pwd -P)
link="insecure directory, a symbolic link: nothing published"
wraps="-"
[ -z "$strace" ] || wraps="- $strace"
for w in $wraps; do
	wrap= how="openat2"
	[ "$w" = - ] || { wrap="$strace -o /dev/null -e inject=openat2:error=ENOSYS"; how="a walk"; }
	# the file | +WHERE it is published, or the directory of the message | the message
	# when it is not the link's
	while read -r file at says; do
		case $at in
		+.) publish "$file" && judge "$file, by $how" 0 "" "./trelbts.prom " ;;
		+*) publish "$file" && judge "$file, by $how" 0 "" "./${at#+}/trelbts.prom " ;;
		*) publish "$file" && judge "$file, by $how" 1 "prometheus-textfile: $at: ${says:-$link}" "" ;;
		esac
	done <<CASES
nel/trelbts.prom nel
nel//trelbts.prom nel/
nel/./trelbts.prom nel/.
nel/sub/trelbts.prom nel/sub
x/../real/trelbts.prom x/../real
$here/nel/trelbts.prom $here/nel
afile/sub/trelbts.prom afile/sub Not a directory
missing/trelbts.prom missing No such file or directory
real//trelbts.prom +real
real/./trelbts.prom +real
plain/../real/trelbts.prom +real
$here/real/trelbts.prom +real
trelbts.prom +.
CASES
	echo "by $how: done"
done

echo "== an access ACL that lets another write: refused as a mode is; one that the mask stops: published"
if [ "$(id -u)" != 0 ]; then
	echo "not root: the ACL cases need a directory of root's; not tried"
elif ! mkdir -m 755 acl || ! setfacl -m u:65534:rwx acl 2>err; then
	echo "no ACL here ($(cat err)): not tried"
else
	# what it proves | the ACL's entries | the directory's group | the mode in the message,
	# or "published"
	while IFS='|' read -r what entries group mode; do
		setfacl -b acl
		chmod 755 acl
		chgrp "$group" acl
		setfacl -m "$entries" acl
		publish acl/trelbts.prom
		if [ "$mode" = published ]; then
			judge "$what" 0 "" "./acl/trelbts.prom "
		else
			judge "$what" 1 "prometheus-textfile: acl: insecure directory, writable by others (mode $mode): nothing published" ""
		fi
	done <<CASES
another user may write through a named entry|u:65534:rwx|0|775
another group may write through a named entry|g:65534:rwx|0|775
another user may write, the mask shows the group's bits|u:65534:rwx,g::r-x,m::rwx|0|775
a named entry that the mask leaves nothing to write|u:65534:rwx,m::r-x|0|published
only root's entries write, the owning group's own cannot|u:0:rwx,g:0:rwx,g::r-x,m::rwx|65534|published
the owning group, not root's, may write through the mask|g::rwx,m::rwx,u:0:r-x|65534|775
CASES
	echo "ACLs: done"
fi

echo "== every signal it can hold, sent at its sync: the file replaced, no temporary file left"
if [ -z "$strace" ]; then
	echo "no strace: not tried"
else
	# Left out: the two that are never held, the stops (the run would stop at its end) and
	# the faults, which a sanitizer takes for its own. A signal that this script came in
	# with ignored stays ignored for the publisher too (a package build starts its suite
	# so for 32 and 33): it ends nothing, and the file is still replaced.
	ignored=0x$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status)
	for s in $(seq 1 64); do
		name=$(kill -l "$s")
		case $name in KILL | STOP | TSTP | TTIN | TTOU | SEGV | BUS | FPE | ILL) continue ;; esac
		want=$((128 + s))
		case $name in CHLD | CONT | URG | WINCH) want=0 ;; esac
		[ $(((ignored >> (s - 1)) & 1)) = 0 ] || want=0
		rm -rf sig
		mkdir -m 755 sig
		echo 'trelbts_test 0' >sig/trelbts.prom
		st=0
		TRELBTS_TEST_SAMPLE=$s $strace -o /dev/null -e "inject=fsync:signal=$s:when=1" \
			"$pub" sig/trelbts.prom 2>err || st=$?
		[ "$st" = "$want" ] && [ "$(ls -A sig)" = trelbts.prom ] &&
			[ "$(sed -n 's/^trelbts_test //p' sig/trelbts.prom)" = "$s" ] ||
			fail "signal $s ($name) at the sync: status $st (want $want), left $(ls -A sig | tr '\n' ' '), $(cat err)"
	done
	echo "signals: done"
fi

[ "$failed" = 0 ] || { echo "$failed failed"; exit 1; }
echo "publisher: all passed"
