#!/usr/bin/env bash
# The manual page's first example, as a new user tries it: `iicadj --sim` in an empty
# directory starts on the demo model (written there, and said on standard error at
# the end), so FOS. ADJ opens with its values. A directory with a model file of its
# own gets nothing written. `.ci/run` runs this on the installed package too.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib/tmux.bash" "$@"
cd "$E2E_WORK"

e2e_start --sim
e2e_wait_for " DIST. ADJ "
e2e_screen | head -1 | grep -q "PROGRAM :    DEMO.DAT  >>" || e2e_fail "the demo model is not in use: $(e2e_screen | head -1)"
e2e_screen | grep -q "Can't Open" && e2e_fail "the program could not open a model file"
e2e_open_fos_adj
e2e_keys Escape
e2e_wait_gone "<< FOS  ADJUSTMENT >>"
e2e_keys Escape
[ "$(e2e_quit)" -eq 1 ] || e2e_fail "QUIT after trying the demo"
grep -q "^iicadj: no model file was here: the demo model DEMO.SFD and the work file MNT.WRK naming it were written" stderr.txt ||
    e2e_fail "the demo's files were not said: $(cat stderr.txt)"
[ "$(stat -c %s DEMO.SFD)" = 1253 ] && [ "$(cat MNT.WRK)" = DEMO.DAT ] || e2e_fail "the demo's files: $(ls -l)"
if [ -d /usr/share/iicadj/demo ] && [ "$E2E_BIN" = /usr/bin/iicadj ]; then
    cmp DEMO.SFD /usr/share/iicadj/demo/DEMO.SFD || e2e_fail "the demo written is not the package's"
fi

# A directory with a model file of its own (here in lower case): nothing is added.
e2e_new_server
rm -f DEMO.SFD MNT.WRK exit.code stderr.txt
printf 'not a model' > own.sfd
e2e_start --sim
e2e_wait_for "Can't Open Model File"
e2e_keys Enter
e2e_wait_for " DIST. ADJ "
[ "$(e2e_quit)" -eq 1 ] || e2e_fail "QUIT in a directory with a model file"
[ ! -e DEMO.SFD ] && [ ! -e MNT.WRK ] || e2e_fail "the demo was written beside a model file: $(ls)"
echo "PASS: try_demo"
