; The Windows installer: a per-user installation without administrator rights.
; makensis -DVERSION=x.y.z -DSTAGE=<folder> -DOUTFILE=<exe> tenvik.nsi
; STAGE holds programs\ (the programs, their DLLs and Qt plugins),
; defaults\ (the default data files), shortcuts.nsh (made from
; packaging/programs) and remove.nsh (what the uninstaller deletes), both
; written by scripts/windows/pack-installer.
; A 64-bit installer: the programs are 64-bit, and Wine here runs only 64-bit programs.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define NAME "Tenvik"
!define PUBLISHER "Tenvik developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${NAME}"
; The folder the programs start in: settings, prompt files, imgs\, runs\.
!define WORK "$APPDATA\${NAME}"

Name "Tenvik电脑"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${NAME}"
ShowInstDetails nevershow
ShowUninstDetails nevershow
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Tenvik电脑"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "Tenvik电脑 ${VERSION} 安装程序"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\programs\*"
  SetOutPath "$INSTDIR\defaults"
  File /r "${STAGE}\defaults\*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The installing user's working folder (the installation is this user's
  ; alone): default files it lacks are added; files already there, edited
  ; or not, stay as they are.
  SetOutPath "${WORK}"
  SetOverwrite off
  File /r "${STAGE}\defaults\*"
  SetOverwrite on

  ; Shortcuts start their program in the working folder (the folder current
  ; when each is made).
  CreateDirectory "$SMPROGRAMS\${NAME}"
  !include "${STAGE}\shortcuts.nsh"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tenvik电脑"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\control_app.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

; Takes away what the installer put in place; the working folder, with the
; user's settings and reports, stays.
Section Uninstall
  RMDir /r "$SMPROGRAMS\${NAME}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; Only the files installed, in case the folder chosen held others.
  !include "${STAGE}\remove.nsh"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
