#!/usr/bin/env bash
# Copyright (c) 2026 the trelbts-util authors
# SPDX-License-Identifier: MIT
# The key in no log: the modules run with a /dev/log of their own, a socket this test
# listens on, in a mount namespace of their own (the board's system log is left
# alone); the tool's records of the writes go there too. No digit of the key may be in
# any record, in the play's output at -vvv, or in a registered result.
set -eu
config=$(cd ../.. && pwd)/integration_config.yml
tool=$(sed -n 's/^trelbts_tool: //p' "$config")
dir=$(sed -n 's/^trelbts_dir: //p' "$config")
scratch=$(sed -n 's/^trelbts_work: //p' "$config")/key_log
rm -rf "$scratch"
mkdir -p "$scratch/dev"
if ! unshare -m true 2>/dev/null; then
	echo "key_log: skipped: no mount namespace can be made here, so no /dev/log of the test's own"
	exit 0
fi

python3 listen.py "$scratch/log.sock" "$scratch/records" &
listener=$!
trap 'kill "$listener"' EXIT
while ! grep -q listening "$scratch/records" 2>/dev/null; do sleep 0.1; done

# The modules' Python, in a namespace whose /dev holds the devices a module uses and
# a log that leads to the socket; without /run/systemd, Ansible writes to /dev/log.
cat >"$scratch/python" <<EOF2
#!/bin/sh
exec unshare -m --propagation private /bin/sh -c '
	set -e
	mount --rbind /dev "$scratch/dev"
	mount -t tmpfs -o mode=0755 none /dev
	for n in null zero full random urandom tty; do
		touch /dev/\$n
		mount --bind "$scratch/dev/\$n" /dev/\$n
	done
	ln -s /proc/self/fd /dev/fd
	ln -s "$scratch/log.sock" /dev/log
	if [ -d /run/systemd ]; then mount -t tmpfs none /run/systemd; fi
	exec /usr/bin/python3 "\$@"' sh "\$@"
EOF2
chmod 0755 "$scratch/python"

st=0
ansible-playbook -vvv -i "${INVENTORY_PATH:-localhost,}" -c local forms.yml \
	-e "trelbts_tool=$tool trelbts_dir=$dir scratch=$scratch" >"$scratch/play.log" 2>&1 || st=$?
cat "$scratch/play.log"
[ $st -eq 0 ]

# The records of both modules' invocations reached the socket.
records=$scratch/records
grep -q 'ansible-trelbts.board.parameters: Invoked with' "$records"
grep -q 'ansible-trelbts.board.parameters_info: Invoked with' "$records"
# The tool's own record of the key's write, its value not in it.
grep -q 'key' "$records"
for f in "$records" "$scratch/play.log" "$scratch/results.json"; do
	for digits in 987654 4545 6262; do
		if grep -n "$digits" "$f"; then
			echo "key_log: $digits in $f"
			exit 1
		fi
	done
done
# The serial number that the tool lists as secret: in no record of a module, nor
# anywhere else (the tool that wrote it does not list it, and records it).
if grep 1234567 "$scratch/play.log" "$scratch/results.json" ||
	grep 'ansible-trelbts' "$records" | grep 1234567; then
	echo "key_log: the secret serial number was shown"
	exit 1
fi
echo "key_log: no digit of a secret in $(($(wc -l <"$records") - 1)) records, the play's output or its results"
