; The peer in scripts/bench: the same per-user install as TindlewickSetup.exe,
; written the ordinary way for a mature script-driven installer, so that both
; are timed in the same run. Not shipped.
;
;   makensis -DIMAGE=<Tindlewick.exe> -DOUTFILE=<peer.exe> [-DSTORE] peer.nsi
;
; STORE builds it without compression (the image stored as is, like ours);
; otherwise the image is packed with solid LZMA, the usual choice.
; It has no pages: a consent box, the files, the launcher, the seven values
; of the uninstall key, a success box and the start of the simulator.

Unicode true
Target amd64-unicode

!ifndef IMAGE
  !error "pass -DIMAGE=<path of Tindlewick.exe>"
!endif
!ifndef OUTFILE
  !error "pass -DOUTFILE=<path of the installer to write>"
!endif

!ifdef STORE
  SetCompress off
!else
  SetCompressor /SOLID lzma
!endif

!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tindlewick"

Name "Tindlewick Testnet"
Caption "Tindlewick Setup"
OutFile "${OUTFILE}"
RequestExecutionLevel user
SilentInstall silent
SilentUnInstall silent
InstallDir "$LOCALAPPDATA\Tindlewick"

Function .onInit
  SetShellVarContext current
  MessageBox MB_YESNO|MB_ICONINFORMATION "Install Tindlewick Testnet for the current Windows user?$\n$\nTindlewick is a testnet-only wallet-flow simulator. It uses local mock balances, accepts only Tindlewick test identities, makes no network requests, installs no bundled software, and does not request administrator rights." IDYES consent
  Abort
consent:
FunctionEnd

Section
  SetOutPath "$INSTDIR"
  File "/oname=Tindlewick.exe" "${IMAGE}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateDirectory "$SMPROGRAMS"
  FileOpen $0 "$SMPROGRAMS\Tindlewick.cmd" w
  FileWrite $0 '@echo off$\r$\nstart "" "$INSTDIR\Tindlewick.exe"$\r$\n'
  FileClose $0

  WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "Tindlewick Testnet"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "1.0.0"
  WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "Tindlewick Testnet Project"
  WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe" /uninstall'
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1

  MessageBox MB_OK|MB_ICONINFORMATION "Tindlewick Testnet was installed for the current Windows user.$\n$\nIt is a local wallet-flow simulator. It does not store real cryptocurrency, private keys, or seed phrases and it does not broadcast blockchain transactions.$\n$\nIt will open now."
  Exec '"$INSTDIR\Tindlewick.exe"'
SectionEnd

Function un.onInit
  SetShellVarContext current
  MessageBox MB_YESNO|MB_ICONEXCLAMATION "Remove Tindlewick Testnet and its local sandbox state from this Windows user?$\n$\nThis deletes only local test identities, mock balances, and activity." IDYES consent
  Abort
consent:
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\Tindlewick.exe"
  Delete "$INSTDIR\state.json"
  Delete "$SMPROGRAMS\Tindlewick.cmd"
  DeleteRegKey HKCU "${UNINST_KEY}"
  Delete /REBOOTOK "$INSTDIR\Uninstall.exe"
  RMDir /REBOOTOK "$INSTDIR"
  MessageBox MB_OK|MB_ICONINFORMATION "Tindlewick Testnet was removed."
SectionEnd
