# packaging/macos/notarize with stand-ins for xcrun and sleep on PATH: the stand-in notarytool
# checks the credentials it is given against the environment, logs each call and answers as a case
# says, so a case states every call, the exit status and what the workflow is told, without Apple.
# Run by /bin/bash, which on a Mac is the bash 3.2 every Mac has.
# Arguments: -DSCRIPT=packaging/macos/notarize -DWORK_DIR=scratch folder
cmake_minimum_required(VERSION 3.25)
set(bin ${WORK_DIR}/bin)
set(log ${WORK_DIR}/calls.txt)
set(outputs ${WORK_DIR}/github-output.txt)
set(dmg ${WORK_DIR}/Quorvane-1.0.0.dmg)
set(id 2efe2717-52ef-43a5-96dc-0797e4ca1041)
file(REMOVE_RECURSE ${WORK_DIR})
file(WRITE ${dmg} "")
# xcrun notarytool submit|wait|info|log, with the credentials of the environment (the key as a
# file) and the options the workflow relies on: submit answers $ID and exits $SUBMITS, wait exits
# $WAITS, the Nth info answers the Nth of the comma-separated $INFO (the last one after that;
# "error": no answer), log prints a log.
file(WRITE ${bin}/xcrun [[#!/bin/sh
all="$*" key=" $* " key=${key#* --key } key=${key%% *}
if [ -n "$NOTARY_API_ISSUER_ID" ] && [ "$(cat "$key")" = "$NOTARY_API_KEY_P8" ]; then
  echo "$key" >"$LOG.key"
  credentials="--key $key --key-id $NOTARY_API_KEY_ID --issuer $NOTARY_API_ISSUER_ID"
else
  credentials="--apple-id $NOTARY_APPLE_ID --team-id $NOTARY_TEAM_ID --password $NOTARY_APP_PASSWORD"
fi
options=${all#"notarytool $2 $3 $credentials"}
case "$2:$options" in
  "submit: --no-wait --output-format json")
    [ "$3" = "$DMG" ] && echo submit >>"$LOG" || exit 64
    echo "{\"id\":\"$ID\",\"message\":\"Successfully uploaded file\",\"path\":\"$3\"}"
    exit "$SUBMITS" ;;
  "wait: --timeout "*) echo "wait $3${options#*--timeout}" >>"$LOG"; exit "$WAITS" ;;
  "info: --output-format json")
    echo "info $3" >>"$LOG"
    status=$(echo "$INFO" | cut -d , -f "$(grep -c '^info ' "$LOG")")
    [ -n "$status" ] || status=$(echo "$INFO" | awk -F , '{ print $NF }')
    [ "$status" != error ] || { echo "Error: HTTPError(statusCode: nil)" >&2; exit 1; }
    echo "{\"id\":\"$3\",\"message\":\"Successfully received submission info\",\
\"name\":\"Quorvane-1.0.0.dmg\",\"status\":\"$status\"}" ;;
  log:) echo "log $3" >>"$LOG"; echo '{"issues": [{"severity": "error"}]}' ;;
  *) echo "bad call: xcrun $all" >>"$LOG"; exit 64 ;;
esac
]])
file(WRITE ${bin}/sleep [[#!/bin/sh
echo "sleep $*" >>"$LOG"
]])
file(CHMOD ${bin}/xcrun ${bin}/sleep PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

set(keyText "-----BEGIN PRIVATE KEY-----\nkey-secret\n-----END PRIVATE KEY-----")
set(key NOTARY_API_KEY_P8=${keyText} NOTARY_API_KEY_ID=KEY123 NOTARY_API_ISSUER_ID=issuer-uuid)
set(apple NOTARY_APPLE_ID=dev@example.com NOTARY_TEAM_ID=TEAM123
          NOTARY_APP_PASSWORD=password-secret)
set(both ${key} ${apple})
set(partial NOTARY_API_KEY_P8=${keyText} NOTARY_API_KEY_ID=KEY123 NOTARY_APPLE_ID=dev@example.com)
set(none)
set(unset)
foreach(name NOTARY_API_KEY_P8 NOTARY_API_KEY_ID NOTARY_API_ISSUER_ID NOTARY_APPLE_ID
             NOTARY_TEAM_ID NOTARY_APP_PASSWORD QUORVANE_NOTARY_TIMEOUT GITHUB_OUTPUT)
  list(APPEND unset --unset=${name})
endforeach()

# run(CREDENTIALS TIMEOUT ARGS...): runs the script (TIMEOUT "default": QUORVANE_NOTARY_TIMEOUT
# unset); sets status, out (stdout and stderr), calls and told (the lines written to
# $GITHUB_OUTPUT), comma-separated, and left (what the script left in its TMPDIR, and the key file
# notarytool was given if it is still there).
function(run credentials timeout)
  set(env ${${credentials}} PATH=${bin}:$ENV{PATH} LOG=${log} DMG=${dmg} ID=${id}
      SUBMITS=${submits} WAITS=${waits} INFO=${info} GITHUB_OUTPUT=${outputs}
      TMPDIR=${WORK_DIR}/tmp)
  if(NOT timeout STREQUAL "default")
    list(APPEND env QUORVANE_NOTARY_TIMEOUT=${timeout})
  endif()
  file(REMOVE_RECURSE ${WORK_DIR}/tmp ${log}.key)
  file(MAKE_DIRECTORY ${WORK_DIR}/tmp)
  file(WRITE ${log} "")
  file(WRITE ${outputs} "")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${unset} ${env} /bin/bash ${SCRIPT} ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
  foreach(file log outputs)
    file(STRINGS ${${file}} lines)
    list(JOIN lines "," ${file})
  endforeach()
  file(GLOB left ${WORK_DIR}/tmp/*)
  if(EXISTS ${log}.key)
    file(STRINGS ${log}.key key)
    if(EXISTS "${key}")
      list(APPEND left "${key}")
    endif()
  endif()
  set(status ${status} PARENT_SCOPE)
  set(out "${out}${err}" PARENT_SCOPE)
  set(calls "${log}" PARENT_SCOPE)
  set(told "${outputs}" PARENT_SCOPE)
  set(left "${left}" PARENT_SCOPE)
endfunction()

# credentials|QUORVANE_NOTARY_TIMEOUT|arguments (DMG: the image)|submit's status|wait's status|
# info's answers|status|calls|$GITHUB_OUTPUT
set(waitId "wait ${id} 180m,info ${id}")
set(cases
  # A wait that fails at once is not the verdict: info is asked again, nothing is resubmitted.
  "key|default|DMG|0|1|In Progress,In Progress,Accepted|0|submit,${waitId},sleep 60,${waitId},\
sleep 60,${waitId}|id=${id},status=Accepted"
  "apple|default|DMG|0|0|Invalid|1|submit,${waitId},log ${id}|id=${id},status=Invalid"
  "key|default|--id ${id}|0|0|Rejected|1|${waitId},log ${id}|status=Rejected"
  "key|0|--id ${id}|0|0|In Progress|3|info ${id}|status=In Progress"
  "both|5|--id ${id}|0|0|error,Accepted|0|wait ${id} 5m,info ${id},sleep 60,wait ${id} 5m,\
info ${id}|status=Accepted"
  "key|default|DMG|1|0|Accepted|1|submit|"
  "none|default|DMG|0|0|Accepted|2||"
  "partial|default|--id ${id}|0|0|Accepted|2||"
  # Bad arguments.
  "key|default||0|0|Accepted|2||"
  "key|default|--id|0|0|Accepted|2||"
  "key|default|--id ${id} DMG|0|0|Accepted|2||"
  "key|default|--id a/b|0|0|Accepted|2||"
  "key|default|-x|0|0|Accepted|2||"
  "key|default|${WORK_DIR}/none.dmg|0|0|Accepted|2||"
  "key|x|DMG|0|0|Accepted|2||")
set(failed)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 credentials)
  list(GET fields 1 timeout)
  list(GET fields 2 args)
  list(GET fields 3 submits)
  list(GET fields 4 waits)
  list(GET fields 5 info)
  list(GET fields 6 expectedStatus)
  list(GET fields 7 expectedCalls)
  list(GET fields 8 expectedTold)
  string(REPLACE "DMG" "${dmg}" args "${args}")
  separate_arguments(args UNIX_COMMAND "${args}")
  run(${credentials} ${timeout} ${args})
  if(NOT status EQUAL expectedStatus OR NOT calls STREQUAL expectedCalls
     OR NOT told STREQUAL expectedTold OR out MATCHES "secret" OR left)
    list(APPEND failed "${case}: status ${status}, calls '${calls}', told '${told}', left \
'${left}'\n${out}")
  endif()
endforeach()

if(failed)
  list(JOIN failed "\n  " failed)
  message(FATAL_ERROR "notarize misbehaves:\n  ${failed}")
endif()
