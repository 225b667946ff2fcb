# The platform's security commands: Get-Tpm (TrustedPlatformModule module), Confirm-SecureBootUEFI
# (SecureBoot module) and Get-AuthenticodeSignature (Microsoft.PowerShell.Security).
#
#   commands/Get-Tpm.json                    the TpmObject: {"TpmPresent": true, "TpmReady": true, ...}
#   commands/Confirm-SecureBootUEFI.json     true | false
#   commands/Get-AuthenticodeSignature.json  a list of signatures {"path" (the file it answers for; left out:
#                                            any file), "Status" (a SignatureStatus name), "StatusMessage",
#                                            "SignatureType" (a SignatureType name), "IsOSBinary",
#                                            "SignerCertificate": null | {"Subject", "Issuer", "Thumbprint",
#                                            "SerialNumber", "NotBefore", "NotAfter"}}, the first that fits
# Each may be {"error": {...}} instead, thrown as the command throws it. Get-Tpm and Confirm-SecureBootUEFI
# need administrator rights: on a machine that is not elevated they fail as Windows fails them, whatever the
# file says.

enum VynTpmManagedAuthLevel { None = 0; Delegated = 2; Full = 4 }
enum VynTpmAutoProvisioning { NotDefined = 0; Enabled = 1; Disabled = 2; DisabledForNextBoot = 3 }

class VynTpmObject {
    [bool]$TpmPresent
    [bool]$TpmReady
    [bool]$TpmEnabled
    [bool]$TpmActivated
    [bool]$TpmOwned
    [bool]$RestartPending
    [uint32]$ManufacturerId
    [string]$ManufacturerIdTxt
    [string]$ManufacturerVersion
    [string]$ManufacturerVersionFull20
    [VynTpmManagedAuthLevel]$ManagedAuthLevel = [VynTpmManagedAuthLevel]::Full
    [string]$OwnerAuth
    [bool]$OwnerClearDisabled
    [VynTpmAutoProvisioning]$AutoProvisioning = [VynTpmAutoProvisioning]::Enabled
    [bool]$LockedOut
    [string]$LockoutHealTime
    [uint32]$LockoutCount
    [uint32]$LockoutMax
    [byte[]]$SelfTest
}

class VynX509Certificate {
    [string]$Subject
    [string]$Issuer
    [string]$Thumbprint
    [string]$SerialNumber
    [datetime]$NotBefore
    [datetime]$NotAfter
    [string]$FriendlyName = ''
    [bool]$HasPrivateKey = $false
    [string] ToString() { return '[Subject]' + [Environment]::NewLine + '  ' + $this.Subject }
}

class VynSignature {
    [VynX509Certificate]$SignerCertificate
    [VynX509Certificate]$TimeStamperCertificate
    [System.Management.Automation.SignatureStatus]$Status
    [string]$StatusMessage
    [string]$Path
    [System.Management.Automation.SignatureType]$SignatureType
    [bool]$IsOSBinary
}

# A failure of the fixture `$Answer` thrown as the terminating error of the running cmdlet.
function Stop-VynCommand($Cmdlet, $Answer, [string]$Command) {
    $failure = Get-VynFailure $Answer $Command
    if ($null -ne $failure) { $Cmdlet.ThrowTerminatingError($failure) }
}

function Stop-VynWithoutAdministrator($Cmdlet, [string]$Message, [string]$Id) {
    if ([bool]$script:Environment.administrator) { return }
    $Cmdlet.ThrowTerminatingError((New-VynFailure ([pscustomobject]@{
                    message = $Message; category = 'NotSpecified'; id = $Id
                    exception = 'System.UnauthorizedAccessException' }) ''))
}

function Copy-VynFixtureProperties($Target, $Source, [string]$What) {
    foreach ($given in $Source.PSObject.Properties) {
        if ($null -eq $Target.PSObject.Properties[$given.Name]) { throw "$What has no property '$($given.Name)'" }
        if ($null -ne $given.Value) { $Target.($given.Name) = $given.Value }
    }
}

function Get-Tpm {
    [CmdletBinding()]
    param()
    Add-VynCall 'Get-Tpm' ([ordered]@{ administrator = [bool]$script:Environment.administrator })
    Stop-VynWithoutAdministrator $PSCmdlet 'Access denied. (Exception from HRESULT: 0x80070005 (E_ACCESSDENIED))' 'System.UnauthorizedAccessException,Microsoft.Tpm.Commands.GetTpmCommand'
    $answer = Read-VynCommandAnswer 'Get-Tpm'
    Stop-VynCommand $PSCmdlet $answer 'Get-Tpm'
    $tpm = [VynTpmObject]::new()
    Copy-VynFixtureProperties $tpm $answer 'the TpmObject'
    $tpm
}

function Confirm-SecureBootUEFI {
    [CmdletBinding()]
    param()
    Add-VynCall 'Confirm-SecureBootUEFI' ([ordered]@{ administrator = [bool]$script:Environment.administrator })
    Stop-VynWithoutAdministrator $PSCmdlet 'Access was denied.' 'System.UnauthorizedAccessException,Microsoft.SecureBoot.Commands.ConfirmSecureBootUefiCommand'
    $answer = Read-VynCommandAnswer 'Confirm-SecureBootUEFI'
    Stop-VynCommand $PSCmdlet $answer 'Confirm-SecureBootUEFI'
    if ($answer -isnot [bool]) { throw 'Confirm-SecureBootUEFI.json holds no truth value' }
    [bool]$answer
}

function Get-AuthenticodeSignature {
    [CmdletBinding(DefaultParameterSetName = 'ByPath')]
    param(
        [Parameter(Mandatory, Position = 0, ParameterSetName = 'ByPath')][string[]]$FilePath,
        [Parameter(Mandatory, ParameterSetName = 'ByLiteralPath')][Alias('PSPath')][string[]]$LiteralPath
    )
    $paths = if ($PSCmdlet.ParameterSetName -eq 'ByPath') { $FilePath } else { $LiteralPath }
    foreach ($path in $paths) {
        Add-VynCall 'Get-AuthenticodeSignature' ([ordered]@{ path = $path; parameter = $PSCmdlet.ParameterSetName })
        $answer = Read-VynCommandAnswer 'Get-AuthenticodeSignature'
        $failure = Get-VynFailure $answer $path
        if ($null -ne $failure) { $PSCmdlet.WriteError($failure); continue }
        $chosen = $null
        foreach ($candidate in @($answer)) {
            if ($null -eq $chosen -and (-not $candidate.PSObject.Properties['path'] -or [string]$candidate.path -eq $path)) {
                $chosen = $candidate
            }
        }
        if ($null -eq $chosen) { throw "Get-AuthenticodeSignature.json has no answer for '$path'" }
        $candidateFailure = Get-VynFailure $chosen $path
        if ($null -ne $candidateFailure) { $PSCmdlet.WriteError($candidateFailure); continue }
        $signature = [VynSignature]::new()
        $signature.Path = $path
        foreach ($given in $chosen.PSObject.Properties) {
            switch ($given.Name) {
                'path' { }
                'Status' { $signature.Status = [System.Management.Automation.SignatureStatus][string]$given.Value }
                'SignatureType' { $signature.SignatureType = [System.Management.Automation.SignatureType][string]$given.Value }
                'StatusMessage' { $signature.StatusMessage = [string]$given.Value }
                'IsOSBinary' { $signature.IsOSBinary = [bool]$given.Value }
                { $_ -in @('SignerCertificate', 'TimeStamperCertificate') } {
                    if ($null -ne $given.Value) {
                        $certificate = [VynX509Certificate]::new()
                        foreach ($field in $given.Value.PSObject.Properties) {
                            if ($null -eq $certificate.PSObject.Properties[$field.Name]) { throw "a certificate has no property '$($field.Name)'" }
                            if ($field.Name -in @('NotBefore', 'NotAfter')) { $certificate.($field.Name) = ConvertTo-VynLocalTime $field.Value }
                            else { $certificate.($field.Name) = $field.Value }
                        }
                        $signature.($given.Name) = $certificate
                    }
                }
                default { throw "a Signature has no property '$($given.Name)'" }
            }
        }
        $signature
    }
}
