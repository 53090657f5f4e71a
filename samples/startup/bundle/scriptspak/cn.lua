-- Alert texts of the start-up sample.
AlertCnLanguage = {
  confirm = "OK",
  cancel = "Cancel",
  update_choose_recource = "Downloading extras",
}
