# Copyright (c) 2026 the trelbts-util authors
# SPDX-License-Identifier: MIT
# A system log of the test's own: every datagram sent to the socket SOCKET is appended
# to the file RECORDS, one a line, until the process is ended.
import socket
import sys

sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
sock.bind(sys.argv[1])
with open(sys.argv[2], 'ab', buffering=0) as records:
    records.write(b'listening\n')
    while True:
        records.write(sock.recv(65536).replace(b'\n', b'\\n') + b'\n')
